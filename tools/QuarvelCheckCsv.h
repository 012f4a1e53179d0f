// quarvel-check: a CSV file as text - read from Windows-31J or UTF-8 and split into records and
// fields by the conversion library's rules - for showing cell values and for the fixer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "QuarvelCheckText.h"

class QuarvelCheckCsv {
public:
    using Encoding = QuarvelCheckText::Encoding;

    // A field as views of the decoded text (or of a value put in its place): never a copy.
    struct Field {
        // The field as it stands in the file, quotes included; a field with text after its
        // closing quote ("x" + space before LF) quoted whole instead ("x "), so that it reads the
        // same whatever line end follows it.
        std::string_view strRaw;
        std::string_view strValue;  // its value: without the enclosing quotes, not trimmed
        bool bQuoted = false;
    };
    struct Record {
        std::vector<Field> vecFields;
        std::size_t nLine = 0;  // the line of the file the record starts on, from 1
        // The number the library's entries give the record (from 1), or 0 for a record the
        // library does not read (an empty line before the first one that has something).
        std::size_t nEntryLine = 0;
        std::string_view strLineEnd;  // "\r\n", "\n", "\r", or empty for a last line without one
    };

    // Files above this size are refused: the checker holds the whole text at once.
    static constexpr std::uintmax_t kMaxFileBytes = 256ull * 1024 * 1024;
    // Records with more fields are refused: no form has a tenth as many columns, and a line of
    // nothing but commas would otherwise cost a field each.
    static constexpr std::size_t kMaxFields = 256;

    QuarvelCheckCsv() = default;
    // The fields view the object's own text: copies would view the original's.
    QuarvelCheckCsv(const QuarvelCheckCsv&) = delete;
    QuarvelCheckCsv& operator=(const QuarvelCheckCsv&) = delete;

    // Reads and splits a file. False with `error` set when it cannot be read, is too large, is
    // neither Windows-31J nor UTF-8 text, or has a record with too many fields.
    bool Load(const std::string& path, std::string& error);

    // Splits UTF-8 text with the library's tokenizer (its quote rule and line ends); the text is
    // kept. False with `error` set for a record with more than kMaxFields fields.
    bool Parse(std::string text, std::string& error);
    void Parse(std::string text) {
        std::string error;
        Parse(std::move(text), error);
    }

    Encoding GetEncoding() const { return m_encoding; }
    const std::vector<Record>& GetRecords() const { return m_vecRecords; }
    std::vector<Record>& MutableRecords() { return m_vecRecords; }
    // Puts a new raw text and value in the field's place (kept by this object).
    void SetField(Field& field, std::string raw, std::string value);

    // The record that an entry of the library's result names by its line (from 1), or null.
    const Record* RecordForEntry(std::size_t line) const;
    // The value of a field by the entry's line and column (both from 1); empty when there is
    // none.
    std::string Value(std::size_t line, std::size_t column) const;

    // Decodes file bytes as QuarvelCheckText::DecodeFile does.
    static bool Decode(std::string_view bytes, std::string& text, Encoding& encoding,
                       std::string& error);

private:
    Encoding m_encoding = Encoding::kWindows31j;
    std::string m_strText;
    std::vector<Record> m_vecRecords;
    std::size_t m_nLeadingBlankRecords = 0;
    std::deque<std::string> m_dequeReplaced;  // texts of SetField (a deque never moves them)
};
