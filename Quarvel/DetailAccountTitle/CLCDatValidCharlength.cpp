#include "CLCDatValidCharlength.h"

#include <cstdlib>

#include "CLCMacOSNative.h"

CLCDatMessage_t CLCDatValidCharlength::_validate(std::string_view cell) {
    const std::string value(cell);
    if (m_strParam.empty()) {
        RaiseParameterError("CLCDatValidCharlength::_validate");
    }
    if (value.empty()) {
        return kDatMsgNone;
    }
    return CLCMacOSNative::getCharacterLength(value) <= m_nLimit ? kDatMsgNone : kDatMsgBadValue;
}
