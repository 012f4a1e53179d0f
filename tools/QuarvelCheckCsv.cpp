#include "QuarvelCheckCsv.h"

#include "CLCCsvTokenizer.h"
#include "QuarvelCheckText.h"

bool QuarvelCheckCsv::Decode(std::string_view bytes, std::string& text, Encoding& encoding,
                             std::string& error) {
    return QuarvelCheckText::DecodeFile(bytes, text, encoding, error);
}

bool QuarvelCheckCsv::Load(const std::string& path, std::string& error) {
    std::string text;
    return QuarvelCheckText::ReadFile(path, kMaxFileBytes, text, m_encoding, error) &&
           Parse(std::move(text), error);
}

namespace {

constexpr CLCCsvTokenizer::Policy kPolicy{.bTrimValues = false,
                                          .nMaxFields = QuarvelCheckCsv::kMaxFields};

// The next record of the tokenizer into `record` (Field), or End, or TooManyFields. `record`
// keeps what is not a view of the text.
CLCCsvTokenizer::Step ReadRecord(CLCCsvTokenizer& tokenizer, QuarvelCheckCsv::Record& record) {
    CLCCsvTokenizer::Field token;
    for (;;) {
        const CLCCsvTokenizer::Step step = tokenizer.Next(token);
        if (step != CLCCsvTokenizer::Step::Field) {
            return step;
        }
        QuarvelCheckCsv::Field field{token.raw, token.value, token.bQuoted};
        if (!token.rest.empty()) {
            // Text after a closing quote joins the value; only then is it a text of its own. Such
            // a quote closes only before a line feed, so the field is written quoted whole, which
            // reads the same before CR LF.
            field.strValue = record.Keep(std::string(token.value) + std::string(token.rest));
            field.strRaw = record.Keep('"' + std::string(field.strValue) + '"');
        }
        record.vecFields.push_back(field);
        if (token.bLastOfRecord) {
            record.strLineEnd = token.lineEnd;
            return step;
        }
    }
}

}  // namespace

std::string_view QuarvelCheckCsv::Record::Keep(std::string text) {
    if (!m_pTexts) {
        m_pTexts = std::make_unique<std::deque<std::string>>();
    }
    return m_pTexts->emplace_back(std::move(text));
}

void QuarvelCheckCsv::Record::SetField(Field& field, std::string raw, std::string value) {
    field.strRaw = Keep(std::move(raw));
    field.strValue = Keep(std::move(value));
}

bool QuarvelCheckCsv::Parse(std::string text, std::string& error) {
    m_strText = std::move(text);
    m_nRecords = 0;
    m_vecMarks.clear();
    m_next = Mark{};
    // The library reads the text without the white space and line ends at its start, so its
    // entries count records from the first one that has something.
    const std::size_t leading = CLCCsvTokenizer::Trim(m_strText).data() - m_strText.data();
    m_nLeadingBlankRecords = 0;
    // One pass to count the records and mark where some begin; their fields are split again
    // when asked for.
    CLCCsvTokenizer tokenizer(m_strText, kPolicy);
    for (;;) {
        const Mark mark{m_nRecords, tokenizer.Position(), tokenizer.Line()};
        Record record;
        const CLCCsvTokenizer::Step step = ReadRecord(tokenizer, record);
        if (step == CLCCsvTokenizer::Step::End) {
            return true;
        }
        if (step == CLCCsvTokenizer::Step::TooManyFields) {
            error = "has more than " + std::to_string(kMaxFields) + " fields on line " +
                    std::to_string(tokenizer.RecordLine());
            m_nRecords = 0;
            m_vecMarks.clear();
            return false;
        }
        if (m_nRecords % kRecordsPerMark == 0) {
            m_vecMarks.push_back(mark);
        }
        const std::size_t end = tokenizer.Position() - record.strLineEnd.size();
        if (end <= leading && m_nLeadingBlankRecords == m_nRecords) {
            ++m_nLeadingBlankRecords;
        }
        ++m_nRecords;
    }
}

QuarvelCheckCsv::Record QuarvelCheckCsv::RecordAt(std::size_t index) const {
    Mark from = m_vecMarks[index / kRecordsPerMark];
    if (m_next.nIndex <= index && m_next.nIndex > from.nIndex) {
        from = m_next;
    }
    CLCCsvTokenizer tokenizer(std::string_view(m_strText).substr(from.nOffset), kPolicy);
    Record record;
    for (std::size_t at = from.nIndex;; ++at) {
        record = Record{};
        ReadRecord(tokenizer, record);
        if (at == index) {
            break;
        }
    }
    record.nLine = from.nLine + tokenizer.RecordLine() - 1;
    record.nEntryLine = index < m_nLeadingBlankRecords ? 0 : index + 1 - m_nLeadingBlankRecords;
    m_next = {index + 1, from.nOffset + tokenizer.Position(), from.nLine + tokenizer.Line() - 1};
    return record;
}

QuarvelCheckCsv::Record& QuarvelCheckCsv::Records::Iterator::operator*() const {
    if (!m_record) {
        m_record = m_pCsv->RecordAt(m_nIndex);
    }
    return *m_record;
}

std::optional<QuarvelCheckCsv::Record> QuarvelCheckCsv::RecordForEntry(std::size_t line) const {
    const std::size_t index = line + m_nLeadingBlankRecords;
    if (line == 0 || index > m_nRecords) {
        return std::nullopt;
    }
    return RecordAt(index - 1);
}

std::string QuarvelCheckCsv::Value(std::size_t line, std::size_t column) const {
    const std::optional<Record> record = RecordForEntry(line);
    if (!record || column == 0 || column > record->vecFields.size()) {
        return {};
    }
    return std::string(record->vecFields[column - 1].strValue);
}
