// quarvel-check: a CSV file as text - read from Windows-31J or UTF-8 and split into records and
// fields by the conversion library's rules - for showing cell values and for the fixer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "QuarvelCheckText.h"

class QuarvelCheckCsv {
public:
    using Encoding = QuarvelCheckText::Encoding;

    struct Field {
        std::string strRaw;    // the field as it stands in the file, quotes included
        std::string strValue;  // its value: without the enclosing quotes
        bool bQuoted = false;
    };
    struct Record {
        std::vector<Field> vecFields;
        std::size_t nLine = 0;   // the line of the file the record starts on, from 1
        std::string strLineEnd;  // "\r\n", "\n", "\r", or empty for a last line without one
    };

    // Files above this size are refused: the checker holds the whole text at once.
    static constexpr std::uintmax_t kMaxFileBytes = 256ull * 1024 * 1024;

    // Reads and splits a file. False with `error` set when it cannot be read, is too large, or is
    // neither Windows-31J nor UTF-8 text.
    bool Load(const std::string& path, std::string& error);

    // Splits UTF-8 text: a line end always ends a record (a quoted field may hold line ends); a
    // field is quoted when it starts with '"', and the quote that ends it is the one followed by
    // ',', a line end or the end of the text.
    void Parse(std::string_view text);

    Encoding GetEncoding() const { return m_encoding; }
    const std::vector<Record>& GetRecords() const { return m_vecRecords; }
    std::vector<Record>& MutableRecords() { return m_vecRecords; }

    // The value of a field by record and column (both from 1); empty when there is none.
    std::string Value(std::size_t record, std::size_t column) const;

    // Decodes file bytes as QuarvelCheckText::DecodeFile does.
    static bool Decode(std::string_view bytes, std::string& text, Encoding& encoding,
                       std::string& error);

private:
    Encoding m_encoding = Encoding::kWindows31j;
    std::vector<Record> m_vecRecords;
};
