#include "CLCDatValidCharlength.h"

#include <cstdlib>

#include "CLCMacOSNative.h"

CLCDatMessage_t CLCDatValidCharlength::_validate(const std::string& value) {
    if (m_strParam.empty()) {
        RaiseParameterError("CLCDatValidCharlength::_validate");
    }
    if (value.empty()) {
        return kDatMsgNone;
    }
    const int64_t limit = std::atoll(m_strParam.c_str());
    return CLCMacOSNative::getCharacterLength(value) <= limit ? kDatMsgNone : kDatMsgBadValue;
}
