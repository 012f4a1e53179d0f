#include "CLCDatValidContain.h"

#include <sstream>

CLCDatMessage_t CLCDatValidContain::_validate(const std::string& value) {
    std::istringstream tokens(m_strParam);
    std::string token;
    bool anyToken = false;
    while (tokens >> token) {
        anyToken = true;
        if (token == value) {
            return kDatMsgNone;
        }
    }
    if (!anyToken) {
        RaiseParameterError("CLCDatValidContain::_validate");
    }
    return value.empty() ? kDatMsgNone : kDatMsgBadValue;
}
