#include "CLCDatValidEmpty.h"

CLCDatMessage_t CLCDatValidEmpty::_validate(const std::string& value) {
    return value.empty() ? kDatMsgNone : kDatMsgTotalRowDetail;
}
