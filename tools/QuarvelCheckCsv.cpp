#include "QuarvelCheckCsv.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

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
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (!file && !file.eof()) {
        error = "cannot be read";
        return false;
    }
    std::string text;
    if (!Decode(bytes, text, m_encoding, error)) {
        return false;
    }
    Parse(text);
    return true;
}

void QuarvelCheckCsv::Parse(std::string_view text) {
    m_vecRecords.clear();
    Record record;
    Field field;
    std::size_t line = 1;
    record.nLine = line;
    bool quoted = false;
    bool fieldStarted = false;  // something of the record has been read
    const auto at = [&](std::size_t i) { return i < text.size() ? text[i] : '\0'; };
    const auto endField = [&] {
        record.vecFields.push_back(std::move(field));
        field = Field{};
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            field.strRaw += c;
            if (c == '\n') {
                ++line;
            }
            if (c != '"') {
                field.strValue += c;
                continue;
            }
            const char next = at(i + 1);
            if (next == ',' || next == '\r' || next == '\n' || next == '\0') {
                quoted = false;
            } else {
                field.strValue += c;
            }
            continue;
        }
        if (c == '\r' || c == '\n') {
            endField();
            record.strLineEnd = (c == '\r' && at(i + 1) == '\n') ? "\r\n" : std::string(1, c);
            i += record.strLineEnd.size() - 1;
            m_vecRecords.push_back(std::move(record));
            record = Record{};
            record.nLine = ++line;
            fieldStarted = false;
            continue;
        }
        fieldStarted = true;
        field.strRaw += c;
        if (c == ',') {
            field.strRaw.pop_back();
            endField();
        } else if (c == '"' && field.strRaw.size() == 1) {
            quoted = true;
            field.bQuoted = true;
        } else {
            field.strValue += c;
        }
    }
    if (fieldStarted || !record.vecFields.empty()) {
        endField();
        m_vecRecords.push_back(std::move(record));
    }
}

std::string QuarvelCheckCsv::Value(std::size_t record, std::size_t column) const {
    if (record == 0 || record > m_vecRecords.size()) {
        return {};
    }
    const auto& fields = m_vecRecords[record - 1].vecFields;
    return column == 0 || column > fields.size() ? std::string() : fields[column - 1].strValue;
}
