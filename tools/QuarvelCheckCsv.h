// quarvel-check: a CSV file as text - read from Windows-31J or UTF-8 and split into records and
// fields by the conversion library's rules - for showing cell values and for the fixer.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <memory>
#include <optional>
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
    // One record, split from the text when it is asked for: the object keeps only the text and
    // a mark every few records, so that a file of short records costs little more than its text.
    // A record is moved, never copied: its fields may view texts it owns.
    struct Record {
        std::vector<Field> vecFields;
        std::size_t nLine = 0;  // the line of the file the record starts on, from 1
        // The number the library's entries give the record (from 1), or 0 for a record the
        // library does not read (an empty line before the first one that has something).
        std::size_t nEntryLine = 0;
        std::string_view strLineEnd;  // "\r\n", "\n", "\r", or empty for a last line without one

        // Puts a new raw text and value in the field's place (kept by the record).
        void SetField(Field& field, std::string raw, std::string value);
        // Keeps a text for the record's fields to view.
        std::string_view Keep(std::string text);

    private:
        std::unique_ptr<std::deque<std::string>> m_pTexts;  // a deque never moves its texts
    };

    // The records in file order, each split when it is asked for; reading them in order costs
    // one pass over the text.
    class Records {
    public:
        // Moves by index; the record is split when the iterator is first read, and kept until it
        // moves (a copy starts without it).
        class Iterator {
        public:
            using iterator_category = std::random_access_iterator_tag;
            using value_type = Record;
            using difference_type = std::ptrdiff_t;
            using pointer = Record*;
            using reference = Record&;

            Iterator(const QuarvelCheckCsv* csv, std::size_t index)
                : m_pCsv(csv), m_nIndex(index) {}
            Iterator(const Iterator& other) : m_pCsv(other.m_pCsv), m_nIndex(other.m_nIndex) {}
            Iterator& operator=(const Iterator& other) {
                m_pCsv = other.m_pCsv;
                m_nIndex = other.m_nIndex;
                m_record.reset();
                return *this;
            }
            Record& operator*() const;
            Record* operator->() const { return &**this; }
            Iterator& operator+=(difference_type step) {
                m_nIndex += step;
                m_record.reset();
                return *this;
            }
            Iterator& operator-=(difference_type step) { return *this += -step; }
            Iterator& operator++() { return *this += 1; }
            Iterator& operator--() { return *this -= 1; }
            Iterator operator++(int) {
                Iterator before(*this);
                ++*this;
                return before;
            }
            Iterator operator+(difference_type step) const { return Iterator(*this) += step; }
            Iterator operator-(difference_type step) const { return Iterator(*this) -= step; }
            difference_type operator-(const Iterator& other) const {
                return static_cast<difference_type>(m_nIndex) -
                       static_cast<difference_type>(other.m_nIndex);
            }
            bool operator==(const Iterator& other) const { return m_nIndex == other.m_nIndex; }
            auto operator<=>(const Iterator& other) const { return m_nIndex <=> other.m_nIndex; }

        private:
            const QuarvelCheckCsv* m_pCsv;
            std::size_t m_nIndex;
            mutable std::optional<Record> m_record;
        };

        explicit Records(const QuarvelCheckCsv* csv) : m_pCsv(csv) {}
        std::size_t size() const { return m_pCsv->m_nRecords; }
        bool empty() const { return size() == 0; }
        Record operator[](std::size_t index) const { return m_pCsv->RecordAt(index); }
        Record back() const { return m_pCsv->RecordAt(size() - 1); }
        Iterator begin() const { return Iterator(m_pCsv, 0); }
        Iterator end() const { return Iterator(m_pCsv, size()); }

    private:
        const QuarvelCheckCsv* m_pCsv;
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
    // The decoded text (UTF-8) the records are split from.
    std::string_view GetText() const { return m_strText; }
    // Valid while the object lives and is not parsed again; so are the records' fields.
    Records GetRecords() const { return Records(this); }

    // The record that an entry of the library's result names by its line (from 1), or none.
    std::optional<Record> RecordForEntry(std::size_t line) const;
    // The value of a field by the entry's line and column (both from 1); empty when there is
    // none.
    std::string Value(std::size_t line, std::size_t column) const;

    // Decodes file bytes as QuarvelCheckText::DecodeFile does.
    static bool Decode(std::string_view bytes, std::string& text, Encoding& encoding,
                       std::string& error);

private:
    // Where a record begins: its index, offset in the text and line.
    struct Mark {
        std::size_t nIndex = 0;
        std::size_t nOffset = 0;
        std::size_t nLine = 1;
    };
    static constexpr std::size_t kRecordsPerMark = 32;

    // Splits the record `index` (< the count) from the nearest mark before it, or from where the
    // last one asked for ended.
    Record RecordAt(std::size_t index) const;

    Encoding m_encoding = Encoding::kWindows31j;
    std::string m_strText;
    std::size_t m_nRecords = 0;
    std::vector<Mark> m_vecMarks;  // record 0, kRecordsPerMark, 2 * kRecordsPerMark, ...
    std::size_t m_nLeadingBlankRecords = 0;
    // The record after the last one split: records read in order are split once each. (One
    // object is never used by two threads at once.)
    mutable Mark m_next;
};
