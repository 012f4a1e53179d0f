#include "CLCDatValidExist.h"

CLCDatMessage_t CLCDatValidExist::_validate(const std::string& value) {
    return value.empty() ? kDatMsgFileNameEmpty : kDatMsgNone;
}
