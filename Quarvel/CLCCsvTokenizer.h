// Splits CSV text into records and fields by the filing service's own reading of CSV, for every
// reader of CSV text in the library and in the tools built on it:
// - a field is quoted when its first byte is a quote; the quote that closes it is one followed
//   by a separator, a line end or the end of the text, or one where the byte after the next is a
//   line feed (`"a" ` + LF closes after `a`). Any other quote inside it is text, so a doubled
//   quote is not an escape and stays two quotes; a quote in an unquoted field is text too;
// - outside quotes CR LF, LF and CR end a record; inside quotes they are text;
// - a NUL byte is a character like any other; the text ends only where the view does;
// - the end of the text ends a record that has begun, unless all it holds is an empty value
//   (the text ends right after a line end, or after an empty quoted field there).
// Fields are views of the text, never copies. What differs between callers (trimming, how many
// fields a record may have) is the Policy. A reader that gets its text a piece at a time
// tokenizes what it has with `final` false (fields whose end is not yet certain are left for the
// next piece) and starts the next tokenizer where this one stopped, saying how many fields of
// the record it had read.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "CLCPublicFunction.h"
#include "CLCWideScans.h"

class CLCCsvTokenizer {
public:
    static constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

    struct Policy {
        // Values lose white space and line ends at both ends (the platform trim's set).
        bool bTrimValues = true;
        // A record with more fields than this is refused (Next answers TooManyFields).
        std::size_t nMaxFields = kNoLimit;
    };

    struct Field {
        std::string_view raw;    // as it stands, quotes included, without separator or line end
        std::string_view value;  // up to the closing quote, without the opening one
        std::string_view rest;   // what follows the closing quote (seldom anything)
        bool bQuoted = false;
        bool bLastOfRecord = false;
        std::string_view lineEnd;  // after the last field: "\r\n", "\n", "\r", or "" at the end
        std::size_t nColumn = 0;   // from 1
    };

    enum class Step { Field, End, TooManyFields, NeedMore };

    CLCCsvTokenizer(std::string_view text, Policy policy) : m_text(text), m_policy(policy) {}
    // A piece of a longer text: unless `final`, the text goes on after the view; `fieldsRead`
    // fields of the record at its start were read before it.
    CLCCsvTokenizer(std::string_view text, Policy policy, bool final, std::size_t fieldsRead)
        : m_text(text),
          m_policy(policy),
          m_nColumn(fieldsRead),
          m_nUnsettled(final ? kNoLimit : std::max<std::size_t>(text.size(), 2) - 2),
          m_bAfterSeparator(fieldsRead != 0) {}

    // The next field, End once the text is used up, TooManyFields (and End thereafter) when the
    // current record has more fields than the policy allows, or NeedMore (not final) when the
    // next field may go on past the view: Position() is then where it begins.
    [[gnu::always_inline]] Step Next(Field& field);
    // Reads on, as Next would, over the fields of the current record that begin here without a
    // quote, and stores the end of each in `ends` (at most `room`): the first begins at
    // Position(), each other one byte (its separator) after the end of the one before it. The
    // number read, and in `recordEnded` whether the last one ended the record. It stops early
    // (0 when nothing was read) where Next must look closer: at a field that begins with a
    // quote, one that the end of the text ends, one whose end is not yet certain, or one past
    // the policy's field limit.
    [[gnu::always_inline]] std::size_t UnquotedFields(std::size_t* ends, std::size_t room,
                                                      bool& recordEnded);
    // Where the text not yet tokenized begins, and the physical line (from 1) it is on.
    std::size_t Position() const { return m_nPos; }
    std::size_t Line() const { return m_nLine; }

    // The physical line (from 1) on which the record of the last field began, and where in the
    // text it began.
    std::size_t RecordLine() const { return m_nRecordLine; }
    std::size_t RecordOffset() const { return m_nRecordOffset; }
    // The number of records ended so far.
    std::size_t RecordCount() const { return m_nRecords; }

    // The field's value in one piece: a view of the text when it is one already, else joined
    // in `scratch`; trimmed when the policy says so.
    std::string_view Value(const Field& field, std::string& scratch) const;

    // Whether the quote at `quote` closes a quoted field.
    static bool QuoteCloses(std::string_view text, std::size_t quote) {
        const std::size_t next = quote + 1;
        if (next >= text.size()) {
            return true;
        }
        const char c = text[next];
        return c == ',' || c == '\r' || c == '\n' ||
               (next + 1 < text.size() && text[next + 1] == '\n');
    }

    // The text without white space and line ends at both ends (Unicode Z, U+000A-U+000D,
    // U+0085).
    static std::string_view Trim(std::string_view text) {
        return CLCPublicFunction::StringTrimView(text);
    }

private:
    static bool EndsField(char c) { return c == ',' || c == '\r' || c == '\n'; }
    // The ends of the fields that follow one another from a place in the text on, for a run of
    // unquoted fields: with SSE2 the separators and line ends of 64 bytes at a time are found
    // together, so that each field's end is the next bit of a mask instead of a scan that must
    // wait for the end of the field before it; otherwise, and near the end of the text, each
    // field is scanned on its own.
    class FieldEnds {
    public:
        FieldEnds(const CLCCsvTokenizer& tokenizer, std::size_t from);
        // The end of the field that begins at `from`, the end of the field before it plus one.
        std::size_t Next(std::size_t from);

    private:
        static constexpr std::size_t kBytes = 64;
        // Loads the bits of the 64 bytes from `base`, or leaves the scan to FieldEnd when fewer
        // are left.
        void Load(std::size_t base);

        const CLCCsvTokenizer& m_tokenizer;
        std::size_t m_nBase = 0;
        std::uint64_t m_bits = 0;  // the ends not yet handed out, one bit per byte from m_nBase
        bool m_bBits = false;
    };
    // Where the text from `from` on is ended by a separator or a line end (the end of the text
    // when nothing ends it).
    std::size_t FieldEnd(std::size_t from) const;
    // The quote that closes the field opened by the quote at `begin`, or the end of the text.
    static std::size_t ClosingQuote(std::string_view text, std::size_t begin);
    std::size_t LineEndLength(std::size_t at) const {
        return m_text[at] == '\r' && at + 1 < m_text.size() && m_text[at + 1] == '\n' ? 2 : 1;
    }
    // The line ends inside a quoted value, so the next record's line is right.
    static std::size_t CountLines(std::string_view text);

    std::string_view m_text;
    Policy m_policy;
    std::size_t m_nPos = 0;
    std::size_t m_nColumn = 0;  // fields of the current record so far
    std::size_t m_nLine = 1;    // the physical line at m_nPos
    std::size_t m_nRecordLine = 1;
    std::size_t m_nRecordOffset = 0;
    std::size_t m_nRecords = 0;
    // A field that ends here or later may go on in the next piece: two bytes past its end
    // settle it (its last quote and a CR LF).
    std::size_t m_nUnsettled = kNoLimit;
    bool m_bAfterSeparator = false;  // the last field ended at a separator
    bool m_bRefused = false;
};

inline std::size_t CLCCsvTokenizer::FieldEnd(std::size_t from) const {
    const char* const data = m_text.data();
    const std::size_t size = m_text.size();
    std::size_t i = from;
    if constexpr (std::endian::native == std::endian::little) {
        // Eight bytes at a time. The bytes below '-' take in the separator and both line ends,
        // and the first of them in a word is found exactly (the borrow that can mark the bytes
        // after it starts there); most fields hold none but the byte that ends them.
        constexpr std::uint64_t kOnes = 0x0101010101010101u;
        constexpr std::uint64_t kHigh = 0x8080808080808080u;
        while (size - i >= sizeof(std::uint64_t)) {
            std::uint64_t word;
            std::memcpy(&word, data + i, sizeof word);
            const std::uint64_t below = (word - kOnes * '-') & ~word & kHigh;
            if (below == 0) {
                i += sizeof word;
                continue;
            }
            i += static_cast<unsigned>(std::countr_zero(below)) / 8;
            if (EndsField(data[i])) {
                return i;
            }
            ++i;
        }
    }
    while (i < size && !EndsField(data[i])) {
        ++i;
    }
    return i;
}

inline CLCCsvTokenizer::FieldEnds::FieldEnds(const CLCCsvTokenizer& tokenizer, std::size_t from)
    : m_tokenizer(tokenizer) {
    Load(from);
}

inline void CLCCsvTokenizer::FieldEnds::Load(std::size_t base) {
#if defined(QUARVEL_SSE2_SCANS)
    const std::string_view text = m_tokenizer.m_text;
    m_bBits = base <= text.size() && text.size() - base >= kBytes;
    if (!m_bBits) {
        return;
    }
    m_nBase = base;
    m_bits = 0;
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (std::size_t k = 0; k < kBytes; k += 16) {
        const __m128i bytes =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + base + k));
        const __m128i ends =
            _mm_or_si128(_mm_cmpeq_epi8(bytes, comma),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
        const auto mask = static_cast<std::uint16_t>(_mm_movemask_epi8(ends));
        m_bits |= static_cast<std::uint64_t>(mask) << k;
    }
#else
    static_cast<void>(base);
    m_bBits = false;
#endif
}

inline std::size_t CLCCsvTokenizer::FieldEnds::Next(std::size_t from) {
    while (m_bBits && m_bits == 0) {
        Load(m_nBase + kBytes);  // no end left in these bytes: the field goes on past them
    }
    if (!m_bBits) {
        return m_tokenizer.FieldEnd(from);
    }
    const std::size_t end = m_nBase + static_cast<unsigned>(std::countr_zero(m_bits));
    m_bits &= m_bits - 1;
    return end;
}

inline CLCCsvTokenizer::Step CLCCsvTokenizer::Next(Field& field) {
    const std::size_t size = m_text.size();
    if (m_nPos >= size && !m_bAfterSeparator) {
        return Step::End;
    }
    if (m_nColumn == 0) {
        m_nRecordLine = m_nLine;
        m_nRecordOffset = m_nPos;
    }
    // A refused record keeps its fields, so that every later call ends here.
    if (m_nColumn >= m_policy.nMaxFields) {
        const bool refused = m_bRefused;
        m_bRefused = true;
        return refused ? Step::End : Step::TooManyFields;
    }
    const std::size_t begin = m_nPos;
    const char* const data = m_text.data();
    const bool quoted = begin < size && data[begin] == '"';
    const std::size_t quote = quoted ? ClosingQuote(m_text, begin) : begin;
    const std::size_t restBegin = quoted ? std::min(quote + 1, size) : begin;
    const std::size_t end = FieldEnd(restBegin);
    if (end >= m_nUnsettled) {
        return Step::NeedMore;
    }
    field.bQuoted = quoted;
    // The views are made in registers and stored: reading one back from the field just stored
    // would wait for the store of each of its halves.
    const std::string_view raw(data + begin, end - begin);
    field.raw = raw;
    if (quoted) {
        field.value = std::string_view(data + begin + 1, quote - begin - 1);
        field.rest = std::string_view(data + restBegin, end - restBegin);
        m_nLine += CountLines(field.value);
    } else {
        field.value = raw;
        field.rest = {};
    }
    field.nColumn = ++m_nColumn;
    m_bAfterSeparator = end < size && data[end] == ',';
    if (m_bAfterSeparator) {
        field.bLastOfRecord = false;
        field.lineEnd = {};
        m_nPos = end + 1;
        return Step::Field;
    }
    field.bLastOfRecord = true;
    if (end < size) {
        const std::size_t length = LineEndLength(end);
        field.lineEnd = std::string_view(data + end, length);
        m_nPos = end + length;
        ++m_nLine;
    } else {
        field.lineEnd = {};
        m_nPos = size;
        // The end of the text after a line end: nothing more, unless something was read.
        if (field.nColumn == 1 && field.value.empty() && field.rest.empty()) {
            m_nColumn = 0;
            return Step::End;
        }
    }
    m_nColumn = 0;
    ++m_nRecords;
    return Step::Field;
}

inline std::size_t CLCCsvTokenizer::UnquotedFields(std::size_t* ends, std::size_t room,
                                                   bool& recordEnded) {
    recordEnded = false;
    if (m_nColumn >= m_policy.nMaxFields) {
        return 0;
    }
    room = std::min(room, m_policy.nMaxFields - m_nColumn);
    const char* const data = m_text.data();
    // A field that the end of the text ends, or a later piece may lengthen, is left to Next.
    const std::size_t bound = std::min(m_text.size(), m_nUnsettled);
    const std::size_t begin = m_nPos;
    std::size_t pos = begin;
    std::size_t count = 0;
    FieldEnds fieldEnds(*this, pos);
    while (count < room && pos < bound && data[pos] != '"') {
        const std::size_t end = fieldEnds.Next(pos);
        if (end >= bound) {
            break;
        }
        ends[count++] = end;
        if (data[end] != ',') {
            pos = end + LineEndLength(end);
            recordEnded = true;
            break;
        }
        pos = end + 1;
    }
    if (count == 0) {
        return 0;
    }
    if (m_nColumn == 0) {
        m_nRecordLine = m_nLine;
        m_nRecordOffset = begin;
    }
    m_nPos = pos;
    m_nColumn += count;
    m_bAfterSeparator = !recordEnded;
    if (recordEnded) {
        m_nColumn = 0;
        ++m_nLine;
        ++m_nRecords;
    }
    return count;
}
