/*
 * Compares the value's character count with the limit; a missing limit raises even for an empty
 * value, which otherwise passes.
 */
#include "CLCDatValidCharlength.h"

#include <cstdlib>

#include "CLCMacOSNative.h"

CLCDatMessage_t CLCDatValidCharlength::_validate(std::string_view value) {
    if (m_strParam.empty()) {
        RaiseParameterError("CLCDatValidCharlength::_validate");
    }
    if (value.empty()) {
        return kDatMsgNone;
    }
    return CLCMacOSNative::getCharacterLength(value) <= m_nLimit ? kDatMsgNone : kDatMsgBadValue;
}
