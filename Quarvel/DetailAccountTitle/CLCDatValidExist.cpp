/*
 * Fails only on zero length; a value of spaces passes.
 */
#include "CLCDatValidExist.h"

CLCDatMessage_t CLCDatValidExist::_validate(std::string_view value) {
    return value.empty() ? kDatMsgFileNameEmpty : kDatMsgNone;
}
