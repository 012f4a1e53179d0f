#include "CLCCsvFile.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "CLCCsvTokenizer.h"
#include "CLCLog.h"
#include "CLCMacOSNative.h"
#include "CLCUtility.h"
#include "CLCXbrlDefine.h"

namespace {
constexpr const char* kSource = "Xbrl/CLCCsvFile";

bool Fail(int64_t line, const char* function, const char* message) {
    CLCUtility::AddOtherExceptionErrorInfo();
    CLCLog::OutputLog(kSource, line, function, message);
    return false;
}
}  // namespace

std::string_view CLCCsvFile::Row::at(size_t column) const {
    if (column >= m_nCount) {
        throw std::out_of_range("the row has no such field");
    }
    return (*this)[column];
}

std::vector<std::string> CLCCsvFile::Row::ToStrings() const {
    return std::vector<std::string>(begin(), end());
}

CLCCsvFile::CLCCsvFile() {
    CLCCsvFile::InitMembers();
}

CLCCsvFile::~CLCCsvFile() {
    CLCCsvFile::InitMembers();
}

void CLCCsvFile::InitMembers() {
    m_strCsvData.clear();
    m_vecFieldEnds.clear();
    m_vecRowFirstField.assign(1, 0);
    m_state = ParseState();
    m_nMaxLines = kUnlimited;
    m_bBeyondLimits = false;
    m_nFileBytes = 0;
    m_bDecodedOnly = true;
    m_bAllKorinDecoded = false;
}

bool CLCCsvFile::FieldsBeginAtCharacters() const {
    if (m_bDecodedOnly) {
        return true;
    }
    // A field begins where the one before it ends; the text's terminating zero stands behind
    // the last one. Only a continuation byte (10xxxxxx) goes on a character.
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_strCsvData.c_str());
    unsigned char continued = 0;
    for (const uint32_t end : m_vecFieldEnds) {
        continued |= static_cast<unsigned char>((bytes[end] & 0xC0) == 0x80);
    }
    return continued == 0;
}

bool CLCCsvFile::ReadCsvFile(const char* path) {
    return ReadCsvFile(path, kUnlimited, kMaxTextBytes);
}

bool CLCCsvFile::ReadCsvFile(const char* path, size_t maxLines, uint64_t maxBytes) {
    constexpr const char* kFunction = "CLCCsvFile::ReadCsvFile";
    try {
        CLCCsvFile::InitMembers();
        if (path == nullptr || *path == '\0') {
            return Fail(__LINE__, kFunction, "ファイル名が設定されていません。");
        }
        // The opened file itself tells whether it is a regular file and its size: no look at the
        // path before it is opened.
        const uint64_t byteLimit = std::min<uint64_t>(maxBytes, kMaxTextBytes);
        m_nMaxLines = maxLines;
        uint64_t decodedBytes = 0;
        CLCMacOSNative::RegularFileReading told;
        const auto reading = CLCMacOSNative::readRegularSJISFileInPieces(
            path, byteLimit, told, [&](std::string_view piece) {
                if (decodedBytes == 0) {
                    ReserveFor(static_cast<size_t>(told.size));
                }
                // A file that grows while it is read is held to the same limit (a byte decodes to
                // at most three).
                decodedBytes += piece.size();
                if (decodedBytes > byteLimit * 3) {
                    m_bBeyondLimits = true;
                    return false;
                }
                return ParsePiece(piece);
            });
        m_bAllKorinDecoded = told.allKorin;
        using Reading = CLCMacOSNative::PieceReading;
        switch (reading) {
            case Reading::NoFile:
                CLCCsvFile::InitMembers();
                return Fail(__LINE__, kFunction, "CSVファイルが存在しません。");
            case Reading::Empty:
                CLCCsvFile::InitMembers();
                return Fail(__LINE__, kFunction, "CSVファイルにデータがありません。");
            case Reading::Unreadable:
                CLCCsvFile::InitMembers();
                return Fail(__LINE__, kFunction, "CSVファイルリードエラーが発生しました。");
            case Reading::TooLarge:
                // Refused by its size, nothing of it read.
                CLCCsvFile::InitMembers();
                m_bBeyondLimits = true;
                break;
            case Reading::Stopped:
                m_bBeyondLimits = true;
                break;
            case Reading::NotSJIS:
                // Not Windows-31J text: the file reads as an empty text.
                CLCCsvFile::InitMembers();
                break;
            case Reading::Complete:
                ParseAvailable(true);
                m_bBeyondLimits = RowLimitPassed();
                break;
        }
        m_strCsvData.resize(m_state.write);
        m_nFileBytes = told.size;
        return true;
    } catch (...) {
        CLCCsvFile::InitMembers();
        return Fail(__LINE__, kFunction, xbrl::kUnexpectedException);
    }
}

void CLCCsvFile::ReserveFor(size_t fileBytes) {
    // Room for the largest text and field count the file can give: only the part used is ever
    // touched, and nothing is copied on the way.
    m_strCsvData.reserve(fileBytes / 2 * 3 + 2);
    m_vecFieldEnds.reserve(fileBytes + 1);
}

bool CLCCsvFile::ParseCsvData(const char* text) {
    if (text == nullptr) {
        return Fail(__LINE__, "CLCCsvFile::ParseCsvData", xbrl::kUnexpectedError);
    }
    return ParseCsvData(std::string_view(text));
}

bool CLCCsvFile::ParseCsvData(std::string_view text) {
    try {
        m_bDecodedOnly = false;
        m_bAllKorinDecoded = false;
        m_state = ParseState{m_strCsvData.size(), m_strCsvData.size(), m_strCsvData.size()};
        m_strCsvData.append(text);
        ParseAvailable(true);
        m_strCsvData.resize(m_state.write);
        return true;
    } catch (const std::bad_alloc&) {
        return Fail(__LINE__, "CLCCsvFile::ParseCsvData", xbrl::kUnexpectedException);
    }
}

void CLCCsvFile::AppendRow(const std::vector<std::string_view>& fields) {
    m_bDecodedOnly = false;
    m_bAllKorinDecoded = false;
    m_strCsvData.resize(m_state.write);
    for (const std::string_view field : fields) {
        m_strCsvData.append(field);
        m_vecFieldEnds.push_back(static_cast<uint32_t>(m_strCsvData.size()));
    }
    m_vecRowFirstField.push_back(static_cast<uint32_t>(m_vecFieldEnds.size()));
    m_state = ParseState{m_strCsvData.size(), m_strCsvData.size(), m_strCsvData.size()};
}

bool CLCCsvFile::ParsePiece(std::string_view piece) {
    DropParsedText();
    if (m_strCsvData.size() + piece.size() > kMaxTextBytes) {
        m_bBeyondLimits = true;
        return false;
    }
    // A field ends only at a separator or a line end, two bytes of which the tokenizer must see
    // past it: text without one, behind the last two bytes already there, ends no field, and
    // parsing it again would read a long field over and over, once per piece.
    const size_t tail = std::max(m_strCsvData.size(), m_state.read + 2) - 2;
    m_strCsvData.append(piece);
    const std::string_view fresh = std::string_view(m_strCsvData).substr(tail);
    if (fresh.find_first_of(",\r\n") != std::string_view::npos) {
        ParseAvailable(false);
    }
    return !RowLimitPassed();
}

void CLCCsvFile::DropParsedText() {
    ParseState& s = m_state;
    if (s.read == s.write) {
        return;
    }
    const size_t rest = m_strCsvData.size() - s.read;
    std::memmove(m_strCsvData.data() + s.write, m_strCsvData.data() + s.read, rest);
    m_strCsvData.resize(s.write + rest);
    s.read = s.write;
}

namespace {

// Moves `length` bytes (at least sizeof(Word), at most twice that) from `from` down to `to`: the
// first and the last word are both loaded before either is stored, so the two may overlap.
template <typename Word>
inline void MoveDownByTwoWords(char* to, const char* from, size_t length) {
    Word head;
    Word tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + length - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + length - sizeof tail, &tail, sizeof tail);
}

// Moves `length` bytes from `from` down to `to` (to <= from; the two may overlap). Fields are
// mostly short: up to sixteen bytes are loaded before any is stored, instead of a call.
inline void MoveDown(char* to, const char* from, size_t length) {
    if (length > 16) {
        std::memmove(to, from, length);
    } else if (length >= 8) {
        MoveDownByTwoWords<uint64_t>(to, from, length);
    } else if (length >= 4) {
        MoveDownByTwoWords<uint32_t>(to, from, length);
    } else if (length > 0) {
        const char first = from[0];
        const char middle = from[length / 2];
        const char last = from[length - 1];
        to[0] = first;
        to[length / 2] = middle;
        to[length - 1] = last;
    }
}

}  // namespace

// Both ways of storing a field: trimmed, moved down to `out` and its end kept.
inline char* CLCCsvFile::KeepField(char* out, std::string_view value) {
    const std::string_view trimmed = CLCCsvTokenizer::Trim(value);
    MoveDown(out, trimmed.data(), trimmed.size());
    out += trimmed.size();
    m_vecFieldEnds.push_back(static_cast<uint32_t>(out - m_strCsvData.data()));
    return out;
}

// Called only by ParseAvailable, once per field.
inline bool CLCCsvFile::StoreDataWithinBuffers(ParseState& s, std::string_view value,
                                               bool endOfRow) {
    char* const text = m_strCsvData.data();
    s.write = KeepField(text + s.fieldWrite, value) - text;
    s.fieldWrite = s.write;
    ++s.rowFields;
    if (endOfRow) {
        m_vecRowFirstField.push_back(static_cast<uint32_t>(m_vecFieldEnds.size()));
        s.rowFields = 0;
    }
    return true;
}

// Called only by ParseAvailable, once per run of fields.
inline bool CLCCsvFile::StoreUnquotedFields(ParseState& s, CLCCsvTokenizer& tokenizer,
                                            size_t start) {
    size_t ends[16];
    bool rowEnded = false;
    const size_t first = tokenizer.Position();
    const size_t count = tokenizer.UnquotedFields(ends, std::size(ends), rowEnded);
    char* const text = m_strCsvData.data();
    const char* const from = text + start;
    const char* field = from + first;
    char* out = text + s.write;
    for (size_t i = 0; i < count; ++i) {
        const char* const fieldEnd = from + ends[i];
        out = KeepField(out, std::string_view(field, fieldEnd - field));
        field = fieldEnd + 1;
    }
    const size_t write = out - text;
    s.write = write;
    s.fieldWrite = write;
    s.rowFields += count;
    if (rowEnded) {
        m_vecRowFirstField.push_back(static_cast<uint32_t>(m_vecFieldEnds.size()));
        s.rowFields = 0;
        return !RowLimitPassed();
    }
    return false;
}

void CLCCsvFile::ParseAvailable(bool final) {
    if (RowLimitPassed()) {
        return;
    }
    // The position is kept apart while parsing, where no call can change it.
    ParseState s = m_state;
    char* const text = m_strCsvData.data();
    const size_t start = s.read;
    const std::string_view rest(text + start, m_strCsvData.size() - start);
    // The tokenizer reads on from where the last piece stopped, in the middle of a row too.
    CLCCsvTokenizer tokenizer(rest, {.bTrimValues = true}, final, s.rowFields);
    CLCCsvTokenizer::Field field;
    for (;;) {
        if (StoreUnquotedFields(s, tokenizer, start)) {
            continue;
        }
        if (RowLimitPassed() || tokenizer.Next(field) != CLCCsvTokenizer::Step::Field) {
            break;
        }
        std::string_view value = field.value;
        if (!field.rest.empty()) {
            // What follows a closing quote joins the value behind the kept text.
            MoveDown(text + s.write, value.data(), value.size());
            MoveDown(text + s.write + value.size(), field.rest.data(), field.rest.size());
            value = std::string_view(text + s.write, value.size() + field.rest.size());
        }
        StoreDataWithinBuffers(s, value, field.bLastOfRecord);
        // The row count changes only where a row ends.
        if (field.bLastOfRecord && RowLimitPassed()) {
            break;
        }
    }
    // Where the tokenizer stopped: behind the last field read, or where the field it could not
    // yet read begins.
    s.read = start + tokenizer.Position();
    m_state = s;
}
