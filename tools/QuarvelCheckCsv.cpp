#include "QuarvelCheckCsv.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "CLCCsvTokenizer.h"
#include "QuarvelCheckText.h"

bool QuarvelCheckCsv::Decode(std::string_view bytes, std::string& text, Encoding& encoding,
                             std::string& error) {
    return QuarvelCheckText::DecodeFile(bytes, text, encoding, error);
}

bool QuarvelCheckCsv::Load(const std::string& path, std::string& error) {
    std::error_code code;
    const std::uintmax_t size = std::filesystem::file_size(path, code);
    if (code) {
        error = "cannot be read: " + code.message();
        return false;
    }
    if (size > kMaxFileBytes) {
        error = "is larger than " + std::to_string(kMaxFileBytes / (1024 * 1024)) + " MiB";
        return false;
    }
    std::string text;
    {
        std::ifstream file(path, std::ios::binary);
        std::string bytes(static_cast<std::size_t>(size), '\0');
        file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file || file.peek() != std::char_traits<char>::eof()) {
            error = "cannot be read (or changed while it was read)";
            return false;
        }
        if (!Decode(bytes, text, m_encoding, error)) {
            return false;
        }
    }
    return Parse(std::move(text), error);
}

bool QuarvelCheckCsv::Parse(std::string text, std::string& error) {
    m_vecRecords.clear();
    m_dequeReplaced.clear();
    m_strText = std::move(text);
    // The library reads the text without the white space and line ends at its start, so its
    // entries count records from the first one that has something.
    const std::size_t leading = CLCCsvTokenizer::Trim(m_strText).data() - m_strText.data();
    m_nLeadingBlankRecords = 0;
    CLCCsvTokenizer tokenizer(m_strText, {.bTrimValues = false, .nMaxFields = kMaxFields});
    CLCCsvTokenizer::Field token;
    Record record;
    for (;;) {
        const CLCCsvTokenizer::Step step = tokenizer.Next(token);
        if (step == CLCCsvTokenizer::Step::End) {
            return true;
        }
        if (step == CLCCsvTokenizer::Step::TooManyFields) {
            error = "has more than " + std::to_string(kMaxFields) + " fields on line " +
                    std::to_string(tokenizer.RecordLine());
            m_vecRecords.clear();
            return false;
        }
        Field field{token.raw, token.value, token.bQuoted};
        if (!token.rest.empty()) {
            // Text after a closing quote joins the value; only then is it a text of its own. Such
            // a quote closes only before a line feed, so the field is written quoted whole, which
            // reads the same before CR LF.
            const std::string& value =
                m_dequeReplaced.emplace_back(std::string(token.value) + std::string(token.rest));
            field.strValue = value;
            field.strRaw = m_dequeReplaced.emplace_back('"' + value + '"');
        }
        record.vecFields.push_back(field);
        if (!token.bLastOfRecord) {
            continue;
        }
        record.nLine = tokenizer.RecordLine();
        record.strLineEnd = token.lineEnd;
        const std::size_t end = token.raw.data() + token.raw.size() - m_strText.data();
        if (end <= leading && m_nLeadingBlankRecords == m_vecRecords.size()) {
            ++m_nLeadingBlankRecords;
        } else {
            record.nEntryLine = m_vecRecords.size() + 1 - m_nLeadingBlankRecords;
        }
        m_vecRecords.push_back(std::move(record));
        record = Record{};
    }
}

void QuarvelCheckCsv::SetField(Field& field, std::string raw, std::string value) {
    field.strRaw = m_dequeReplaced.emplace_back(std::move(raw));
    field.strValue = m_dequeReplaced.emplace_back(std::move(value));
}

const QuarvelCheckCsv::Record* QuarvelCheckCsv::RecordForEntry(std::size_t line) const {
    const std::size_t index = line + m_nLeadingBlankRecords;
    return line == 0 || index > m_vecRecords.size() ? nullptr : &m_vecRecords[index - 1];
}

std::string QuarvelCheckCsv::Value(std::size_t line, std::size_t column) const {
    const Record* record = RecordForEntry(line);
    if (record == nullptr || column == 0 || column > record->vecFields.size()) {
        return {};
    }
    return std::string(record->vecFields[column - 1].strValue);
}
