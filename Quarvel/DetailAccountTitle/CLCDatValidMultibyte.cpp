#include "CLCDatValidMultibyte.h"

#include "CLCMacOSNative.h"

CLCDatMessage_t CLCDatValidMultibyte::_validate(const std::string& value) {
    return CLCMacOSNative::isAllMultiByteString(value) ? kDatMsgNone : kDatMsgBadValue;
}
