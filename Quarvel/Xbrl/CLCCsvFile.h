#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

class CLCCsvTokenizer;

// Reads a Windows-31J CSV file into rows of trimmed UTF-8 field texts.
//
// The file is split by the library's CSV tokenizer (CLCCsvTokenizer: the filing service's own
// reading of quotes and line ends), a piece at a time. A NUL byte is a character like any other
// (the character check refuses it); the text ends only where the file does.
//
// The fields are kept as views of one text: the file is decoded and parsed a piece at a time,
// and each field's trimmed text is moved down to follow the field before it, so the kept text
// holds the fields and nothing else and the reader never holds the whole decoded file. Each
// field costs its bytes and one 32-bit offset.
class CLCCsvFile {
public:
    // One row: its fields, viewing the reader's text (valid while the reader is unchanged).
    class Row {
    public:
        class const_iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = std::string_view;
            using difference_type = std::ptrdiff_t;
            using pointer = void;
            using reference = std::string_view;

            const_iterator() = default;
            const_iterator(const Row* row, size_t index) : m_pRow(row), m_nIndex(index) {}
            std::string_view operator*() const { return (*m_pRow)[m_nIndex]; }
            const_iterator& operator++() {
                ++m_nIndex;
                return *this;
            }
            const_iterator operator++(int) {
                const_iterator before = *this;
                ++m_nIndex;
                return before;
            }
            bool operator==(const const_iterator& other) const {
                return m_nIndex == other.m_nIndex;
            }

        private:
            const Row* m_pRow = nullptr;
            size_t m_nIndex = 0;
        };

        Row() = default;
        size_t size() const { return m_nCount; }
        bool empty() const { return m_nCount == 0; }
        std::string_view operator[](size_t column) const {
            const uint32_t begin = column == 0 ? m_nBegin : m_pEnds[column - 1];
            return std::string_view(m_pText + begin, m_pEnds[column] - begin);
        }
        // Throws std::out_of_range past the last field.
        std::string_view at(size_t column) const;
        const_iterator begin() const { return const_iterator(this, 0); }
        const_iterator end() const { return const_iterator(this, m_nCount); }
        // The fields as texts of their own.
        std::vector<std::string> ToStrings() const;

    private:
        friend class CLCCsvFile;
        Row(const char* text, const uint32_t* ends, uint32_t begin, size_t count)
            : m_pText(text), m_pEnds(ends), m_nBegin(begin), m_nCount(count) {}

        const char* m_pText = nullptr;
        const uint32_t* m_pEnds = nullptr;  // end of each field in the text
        uint32_t m_nBegin = 0;              // start of the first field
        size_t m_nCount = 0;
    };

    // Walks the rows in file order; yields each row by value.
    class RowIterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Row;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Row;

        RowIterator() = default;
        RowIterator(const CLCCsvFile* file, size_t index) : m_pFile(file), m_nIndex(index) {}
        Row operator*() const { return m_pFile->GetRow(m_nIndex); }
        RowIterator& operator++() {
            ++m_nIndex;
            return *this;
        }
        RowIterator operator++(int) {
            RowIterator before = *this;
            ++m_nIndex;
            return before;
        }
        bool operator==(const RowIterator& other) const { return m_nIndex == other.m_nIndex; }

    private:
        const CLCCsvFile* m_pFile = nullptr;
        size_t m_nIndex = 0;
    };

    // No limit on the rows or the bytes read.
    static constexpr size_t kUnlimited = std::numeric_limits<size_t>::max();
    // The kept text is addressed with 32-bit offsets; fields are trimmed with 31-bit ones.
    static constexpr uint64_t kMaxTextBytes = std::numeric_limits<int32_t>::max();

    CLCCsvFile();
    virtual ~CLCCsvFile();
    // Rows are kept as offsets, so copies and moves stay valid.
    CLCCsvFile(const CLCCsvFile&) = default;
    CLCCsvFile& operator=(const CLCCsvFile&) = default;
    CLCCsvFile(CLCCsvFile&&) noexcept = default;
    CLCCsvFile& operator=(CLCCsvFile&&) noexcept = default;

    // True when the file was read and parsed; a file that is not valid Windows-31J reads as an
    // empty text (true, no rows). Failures leave the generic error (HCL9560E) in the error list.
    virtual bool ReadCsvFile(const char* path);
    bool ReadCsvFile(const std::string& path) { return ReadCsvFile(path.c_str()); }
    // The same, but reading stops once more than maxLines rows have been parsed or the file
    // holds more than maxBytes bytes (a file larger than that is not read at all): the reader
    // then holds the rows read so far and IsBeyondLimits() is true.
    bool ReadCsvFile(const char* path, size_t maxLines, uint64_t maxBytes);
    virtual void InitMembers();

    RowIterator GetCsvLineItelator() const { return RowIterator(this, 0); }
    RowIterator GetCsvLineEndItelator() const { return RowIterator(this, GetLineCount()); }
    size_t GetLineCount() const { return m_vecRowFirstField.size() - 1; }
    Row GetRow(size_t index) const {
        const uint32_t first = m_vecRowFirstField[index];
        const uint32_t begin = first == 0 ? 0 : m_vecFieldEnds[first - 1];
        return Row(m_strCsvData.data(), m_vecFieldEnds.data() + first, begin,
                   m_vecRowFirstField[index + 1] - first);
    }
    // Whether the last read stopped at a limit.
    bool IsBeyondLimits() const { return m_bBeyondLimits; }
    // The size of the file the last read opened, as it was opened (0 when it could not read
    // it).
    uint64_t GetFileBytes() const { return m_nFileBytes; }
    // The kept text: the fields' texts one after another.
    const std::string& GetCSVData() const { return m_strCsvData; }
    // Whether no field begins inside a UTF-8 character of the kept text, which then holds the
    // fields' characters and no others.
    bool FieldsBeginAtCharacters() const;
    // Whether the file was read and every character decoded from it is one the character check
    // (CLCUtility::IsKorinAvailableString) accepts, as the decoder noted; false once text that
    // did not come from the decoder is added.
    bool AllKorinDecoded() const { return m_bAllKorinDecoded; }

    // Parses the text up to its terminating zero (ParseCsvData with a view for a text that holds
    // NUL bytes); the rows are appended to those already read.
    bool ParseCsvData(const char* text);
    bool ParseCsvData(std::string_view text);
    // Appends a row of exactly these fields (not parsed, not trimmed).
    void AppendRow(const std::vector<std::string_view>& fields);

protected:
    // The parser's position: the text from `m_nRead` on is still to be parsed; the kept text
    // ends at `m_nWrite` (never behind m_nRead), the field being read began at `m_nFieldWrite`.
    struct ParseState {
        size_t read = 0;
        size_t write = 0;
        size_t fieldWrite = 0;
        size_t rowFields = 0;
    };

    // Reserves the kept text and the field ends for a file of that many bytes.
    void ReserveFor(size_t fileBytes);
    // Appends the decoded piece and parses what can be parsed of it; false once the row limit
    // is passed.
    bool ParsePiece(std::string_view piece);
    // Parses the text after m_state.read with the tokenizer; at the end of the text (final)
    // everything, otherwise the fields whose end is certain (the quote rule looks two bytes
    // ahead); the rest waits for the next piece.
    void ParseAvailable(bool final);
    // Trims the field's value (in the text at or after the kept text's end, where `s` says),
    // moves it down behind the kept text and, on endOfRow, ends the row.
    bool StoreDataWithinBuffers(ParseState& s, std::string_view value, bool endOfRow);
    // Trims the value, moves it down to `out` (behind the kept text) and keeps its end; the
    // kept text's new end.
    [[gnu::always_inline]] char* KeepField(char* out, std::string_view value);
    // Stores the fields up to the end of the row that the tokenizer reads without a quote, the
    // same way (`start`: where the tokenizer's text begins); true when the row ended within the
    // row limit, so that more may follow the same way.
    [[gnu::always_inline]] bool StoreUnquotedFields(ParseState& s, CLCCsvTokenizer& tokenizer,
                                                    size_t start);
    // Moves the unparsed rest down behind the kept text, so that the text never holds more than
    // the kept fields and the piece being parsed.
    void DropParsedText();
    bool RowLimitPassed() const { return GetLineCount() > m_nMaxLines; }

    std::string m_strCsvData;
    std::vector<uint32_t> m_vecFieldEnds;
    std::vector<uint32_t> m_vecRowFirstField{0};
    ParseState m_state;
    size_t m_nMaxLines = kUnlimited;
    bool m_bBeyondLimits = false;
    uint64_t m_nFileBytes = 0;
    // Whether all the text parsed was read from the file: the decoder writes well-formed UTF-8,
    // which the parse cuts only at ASCII bytes and between the characters it trims.
    bool m_bDecodedOnly = true;
    bool m_bAllKorinDecoded = false;
};
