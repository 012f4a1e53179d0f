#include "QuarvelCheckCsv.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "QuarvelCheckText.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The first line (from 1) of bytes that reads neither as Windows-31J nor as UTF-8.
std::size_t FirstUndecodableLine(std::string_view bytes) {
    std::size_t line = 1;
    std::size_t begin = 0;
    while (begin <= bytes.size()) {
        std::size_t end = bytes.find('\n', begin);
        if (end == std::string_view::npos) {
            end = bytes.size();
        }
        const std::string_view text = bytes.substr(begin, end - begin);
        if (!QuarvelCheckText::FromWindows31j(text) && !QuarvelCheckText::IsUtf8(text)) {
            return line;
        }
        begin = end + 1;
        ++line;
    }
    return line;
}

}  // namespace

bool QuarvelCheckCsv::Decode(std::string_view bytes, std::string& text, Encoding& encoding,
                             std::string& error) {
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        bytes.remove_prefix(kByteOrderMark.size());
        if (!QuarvelCheckText::IsUtf8(bytes)) {
            error = "starts with a UTF-8 byte order mark but line " +
                    std::to_string(FirstUndecodableLine(bytes)) + " is not UTF-8";
            return false;
        }
        encoding = Encoding::kUtf8WithBom;
        text = bytes;
        return true;
    }
    // Japanese Windows-31J text is practically never valid UTF-8 as well, so valid UTF-8 with
    // non-ASCII characters is taken for UTF-8.
    if (!QuarvelCheckText::IsAscii(bytes) && QuarvelCheckText::IsUtf8(bytes)) {
        encoding = Encoding::kUtf8;
        text = bytes;
        return true;
    }
    std::optional<std::string> decoded = QuarvelCheckText::FromWindows31j(bytes);
    if (!decoded) {
        error = "is neither Windows-31J nor UTF-8 text (line " +
                std::to_string(FirstUndecodableLine(bytes)) + ")";
        return false;
    }
    encoding = Encoding::kWindows31j;
    text = std::move(*decoded);
    return true;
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
