/*
 * Passes the whole value to isAllMultiByteString and maps a refusal to kDatMsgBadValue.
 */
#include "CLCDatValidMultibyte.h"

#include "CLCMacOSNative.h"

CLCDatMessage_t CLCDatValidMultibyte::_validate(std::string_view value) {
    return CLCMacOSNative::isAllMultiByteString(value) ? kDatMsgNone : kDatMsgBadValue;
}
