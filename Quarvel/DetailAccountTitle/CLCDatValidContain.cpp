/*
 * Matches the whole value against the allowed tokens, which are split once and kept.
 */
#include "CLCDatValidContain.h"

CLCDatMessage_t CLCDatValidContain::_validate(std::string_view value) {
    const std::vector<std::string>& tokens = Tokens();
    for (const std::string& token : tokens) {
        if (SameText(token, value)) {
            return kDatMsgNone;
        }
    }
    // An empty list cannot match above, so a definition without tokens raises here even for an
    // empty value.
    if (tokens.empty()) {
        RaiseParameterError("CLCDatValidContain::_validate");
    }
    return value.empty() ? kDatMsgNone : kDatMsgBadValue;
}

const std::vector<std::string>& CLCDatValidContain::Tokens() {
    if (!m_bSplit) {
        m_vecTokens = SplitTokens(m_strParam);
        m_bSplit = true;
    }
    return m_vecTokens;
}
