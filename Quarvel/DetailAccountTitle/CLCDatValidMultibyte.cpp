#include "CLCDatValidMultibyte.h"

#include "CLCMacOSNative.h"

CLCDatMessage_t CLCDatValidMultibyte::_validate(std::string_view cell) {
    const std::string value(cell);
    return CLCMacOSNative::isAllMultiByteString(value) ? kDatMsgNone : kDatMsgBadValue;
}
