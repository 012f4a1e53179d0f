/*
 * Joins and trims the value of a field already split off, and keeps the line count right for
 * quoted values.
 */
#include "CLCCsvTokenizer.h"

#include "CLCPublicFunction.h"

std::string_view CLCCsvTokenizer::Trim(std::string_view text) {
    return CLCPublicFunction::StringTrimView(text);
}

std::string_view CLCCsvTokenizer::Value(const Field& field, std::string& scratch) const {
    std::string_view value = field.value;
    if (!field.rest.empty()) {
        scratch.assign(field.value);
        scratch.append(field.rest);
        value = scratch;
    }
    return m_policy.bTrimValues ? Trim(value) : value;
}

void CLCCsvTokenizer::CountLines(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A CR LF pair counts once, at its LF; a lone CR counts itself, so "a\r\nb\rc" adds 2.
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++m_nLine;
        }
    }
}
