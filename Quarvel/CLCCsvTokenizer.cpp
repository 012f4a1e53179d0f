/*
 * Next uses the quote search and the line count on quoted fields; callers use Value to get a field
 * as one piece.
 */
#include "CLCCsvTokenizer.h"

std::string_view CLCCsvTokenizer::Value(const Field& field, std::string& scratch) const {
    std::string_view value = field.value;
    if (!field.rest.empty()) {
        scratch.assign(field.value);
        scratch.append(field.rest);
        value = scratch;
    }
    // The view may point into `scratch`, so it holds only until `scratch` changes.
    return m_policy.bTrimValues ? Trim(value) : value;
}

std::size_t CLCCsvTokenizer::ClosingQuote(std::string_view text, std::size_t begin) {
    const std::size_t size = text.size();
    const char* const data = text.data();
    std::size_t quote = begin;
    for (;;) {
        const void* found = std::memchr(data + quote + 1, '"', size - quote - 1);
        if (found == nullptr) {
            return size;
        }
        quote = static_cast<const char*>(found) - data;
        if (QuoteCloses(text, quote)) {
            return quote;
        }
    }
}

std::size_t CLCCsvTokenizer::CountLines(std::string_view text) {
    std::size_t lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // CR LF counts once, at its LF: "a", CR LF, "b", CR, "c" gives 2.
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++lines;
        }
    }
    return lines;
}
