/*
 * Lowers the value's extension and looks for it among the allowed tokens, which are split once and
 * kept.
 */
#include "CLCDatValidExtension.h"

namespace {
// From the last "." to the end, ASCII letters lowered; empty without a ".".
std::string LoweredExtension(const std::string& value) {
    const auto dot = value.rfind('.');
    if (dot == std::string::npos) {
        return {};
    }
    // The dot stays, so tokens need it too: "A.CSV" gives ".csv".
    std::string extension = value.substr(dot);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return extension;
}
}  // namespace

CLCDatMessage_t CLCDatValidExtension::_validate(std::string_view cell) {
    const std::string value(cell);
    const std::vector<std::string>& tokens = Tokens();
    const std::string extension = LoweredExtension(value);
    for (const std::string& token : tokens) {
        // Tokens are compared as written, so one with upper-case ASCII letters never matches.
        if (token == extension) {
            return kDatMsgNone;
        }
    }
    // Without tokens nothing can match, and even an empty value raises.
    if (tokens.empty()) {
        RaiseParameterError("CLCDatValidExtension::_validate");
    }
    return value.empty() ? kDatMsgNone : kDatMsgExtension;
}

const std::vector<std::string>& CLCDatValidExtension::Tokens() {
    if (!m_bSplit) {
        m_vecTokens = SplitTokens(m_strParam);
        m_bSplit = true;
    }
    return m_vecTokens;
}
