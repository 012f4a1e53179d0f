#include "CLCCsvTokenizer.h"

std::string_view CLCCsvTokenizer::Value(const Field& field, std::string& scratch) const {
    std::string_view value = field.value;
    if (!field.rest.empty()) {
        scratch.assign(field.value);
        scratch.append(field.rest);
        value = scratch;
    }
    return m_policy.bTrimValues ? Trim(value) : value;
}

CLCCsvTokenizer::Step CLCCsvTokenizer::NextQuoted(Field& field, std::size_t begin) {
    const std::size_t size = m_text.size();
    const char* const data = m_text.data();
    // Up to the quote that closes the field, or the end of the text.
    std::size_t quote = begin;
    for (;;) {
        const void* found = std::memchr(data + quote + 1, '"', size - quote - 1);
        if (found == nullptr) {
            quote = size;
            break;
        }
        quote = static_cast<const char*>(found) - data;
        if (QuoteCloses(m_text, quote)) {
            break;
        }
    }
    const std::size_t restBegin = quote < size ? quote + 1 : size;
    const std::size_t end = FieldEnd(restBegin);
    if (end >= m_nUnsettled) {
        return Step::NeedMore;
    }
    field.bQuoted = true;
    field.value = m_text.substr(begin + 1, quote - begin - 1);
    CountLines(field.value);
    field.rest = m_text.substr(restBegin, end - restBegin);
    field.raw = m_text.substr(begin, end - begin);
    return EndField(field, end);
}

CLCCsvTokenizer::Step CLCCsvTokenizer::EndText(Field& field) {
    field.lineEnd = {};
    m_nPos = m_text.size();
    // The end of the text after a line end: nothing more, unless something was read.
    if (field.nColumn == 1 && field.value.empty() && field.rest.empty()) {
        m_nColumn = 0;
        return Step::End;
    }
    m_nColumn = 0;
    ++m_nRecords;
    return Step::Field;
}

void CLCCsvTokenizer::CountLines(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++m_nLine;
        }
    }
}
