#include "CLCMacOSNative.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <system_error>
#include <unordered_map>
#include <vector>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include "CLCLoadResource.h"
#include "CLCUtility.h"

namespace fs = std::filesystem;

namespace {

CLCMacOSNative::AccessPolicy& Policy() {
    static CLCMacOSNative::AccessPolicy policy;
    return policy;
}

// ----- access policy ---------------------------------------------------------------------------

// Absolute, with symbolic links of the existing part resolved and "." / ".." removed, so that
// "granted/../secret" is judged as "secret".
std::string ResolvedPath(const std::string& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    if (ec) {
        return {};
    }
    const fs::path resolved = fs::weakly_canonical(absolute, ec);
    return ec ? absolute.lexically_normal().string() : resolved.string();
}

bool IsInsideFolder(const std::string& path, const std::string& folder) {
    if (folder.empty()) {
        return false;
    }
    const fs::path relative = fs::path(path).lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

bool IsAccessible(const std::string& path) {
    const CLCMacOSNative::AccessPolicy& policy = Policy();
    if (!policy) {
        return true;
    }
    if (path.empty()) {
        return false;
    }
    const std::string resolved = ResolvedPath(path);
    if (resolved.empty()) {
        return false;
    }
    const std::string bundle = CLCMacOSNative::getBundlePath();
    if (!bundle.empty() && IsInsideFolder(resolved, ResolvedPath(bundle))) {
        return true;
    }
    return policy(resolved);
}

// ----- Windows-31J conversion ------------------------------------------------------------------

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// A Windows-31J converter that stops at the first unmappable byte sequence or character
// instead of substituting it, and uses no fallback mappings.
Converter OpenStrictSJIS() {
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open("windows-31j", &status));
    if (U_FAILURE(status)) {
        return nullptr;
    }
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
    ucnv_setFallback(converter.get(), false);
    return U_SUCCESS(status) ? std::move(converter) : nullptr;
}

using SJISMapping = CLCMacOSNative::SJISMapping;

// What every Windows-31J byte sequence decodes to, and the one byte form each character is
// written with. Built once from the converter, which stays the authority, with one correction:
// every ASCII byte is its own character (the converter's table swaps 1A, 1C and 7F, which no
// Windows-31J text means). A sequence decodes when the converter maps it to one character, also
// one way only (the NEC-selected IBM extensions 0xED40.., the duplicates in row 0x87 and among
// the IBM extensions): whether its character is allowed is for the character check to say, per
// cell. A character is encoded only with the bytes that decode back to it (round trip), so each
// character has one byte form and a character without one (a default-ignorable character, which
// the converter would skip silently) is refused, never dropped.
class SJISCodeTable {
public:
    // One character's UTF-8 form, padded so that it can always be stored as four bytes; length
    // 0 for a sequence that is not text. `korin`: the character check accepts the character
    // (asked of CLCUtility once per entry, so the accepted set stays where it is defined). Eight
    // bytes, so that an entry is found by a shift.
    struct alignas(8) Entry {
        char utf8[4] = {};
        uint8_t length = 0;
        SJISMapping source = SJISMapping::None;
        bool korin = false;
    };

    // How far decoding a piece of bytes got.
    enum class Stop {
        End,       // every byte decoded
        LeadByte,  // all but the last byte, a lead byte whose trail byte has not come yet
        NotText,   // at a sequence that is not text, which starts after the consumed bytes
    };
    struct Progress {
        std::size_t consumed = 0;
        std::size_t written = 0;
        Stop stop = Stop::End;
    };

    // Most UTF-8 bytes the decoder stores for one input byte, the padding included, so that
    // room for a piece of n bytes is kBytesOut * n + kSlack.
    static constexpr std::size_t kBytesOut = 4;
    static constexpr std::size_t kSlack = 8;

    static const SJISCodeTable& instance() {
        static const SJISCodeTable table;
        return table;
    }

    bool built() const { return m_built; }
    bool isLead(uint8_t byte) const { return m_leadRow[byte] >= 0; }
    const Entry& single(uint8_t byte) const { return m_single[byte]; }
    const Entry& pair(uint8_t lead, uint8_t trail) const {
        return m_pairs[static_cast<std::size_t>(m_leadRow[lead]) * 256 + trail];
    }

    // Decodes the bytes into out, which has room for kBytesOut * bytes.size() + kSlack.
    Progress decode(std::string_view bytes, char* out) const {
        bool unnoted = true;
        return decodeAs<false>(bytes, out, unnoted);
    }
    // The same, and clears allKorin when a character decoded is one the character check refuses
    // (up to where decoding stopped).
    Progress decodeNoting(std::string_view bytes, char* out, bool& allKorin) const {
        return decodeAs<true>(bytes, out, allKorin);
    }

    // The length of the UTF-8 text of the bytes; none when they are not whole Windows-31J text.
    std::optional<std::size_t> measure(std::string_view bytes) const {
        const auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
        const uint8_t* const end = in + bytes.size();
        std::size_t length = 0;
        while (in < end) {
            const Entry& one = m_single[*in];
            if (one.length != 0) {
                length += one.length;
                ++in;
                continue;
            }
            if (!isLead(*in) || end - in == 1 || pair(in[0], in[1]).length == 0) {
                return std::nullopt;
            }
            length += pair(in[0], in[1]).length;
            in += 2;
        }
        return length;
    }

    // The Windows-31J bytes of a UTF-8 text; none for ill-formed UTF-8 or a character without
    // a round-trip form.
    std::optional<std::string> encode(std::string_view utf8) const {
        if (!m_built || utf8.size() > static_cast<std::size_t>(INT32_MAX)) {
            return std::nullopt;
        }
        // A character takes no more Windows-31J bytes than UTF-8 bytes.
        std::string bytes;
        bytes.reserve(utf8.size());
        const auto* text = reinterpret_cast<const uint8_t*>(utf8.data());
        const auto length = static_cast<int32_t>(utf8.size());
        int32_t i = 0;
        while (i < length) {
            if (text[i] < 0x80) {
                bytes.push_back(static_cast<char>(text[i++]));
                continue;
            }
            UChar32 c;
            U8_NEXT(text, i, length, c);
            const uint16_t code =
                c >= 0x80 && c <= 0xFFFF ? m_encoded[static_cast<uint16_t>(c)] : 0;
            if (code == 0) {
                return std::nullopt;
            }
            if (code > 0xFF) {
                bytes.push_back(static_cast<char>(code >> 8));
            }
            bytes.push_back(static_cast<char>(code & 0xFF));
        }
        return bytes;
    }

private:
    // Bytes below 0x20 and 0x7F, marked by the top bit of their byte in a word of ASCII bytes:
    // every other ASCII byte is a printable character, which the character check accepts.
    static uint64_t ControlBytes(uint64_t ascii) {
        constexpr uint64_t kTopBits = 0x8080808080808080u;
        const uint64_t belowSpace = ~(ascii + 0x6060606060606060u);
        const uint64_t del = ascii + 0x0101010101010101u;
        return (belowSpace | del) & kTopBits;
    }

    // Whether the character check accepts the control bytes of the word (marked as ControlBytes
    // does); every line ends with two of them.
    bool controlsAccepted(uint64_t ascii, uint64_t controls) const {
        bool accepted = true;
        while (controls != 0) {
            const int shift = std::countr_zero(controls) - 7;
            accepted &= m_single[(ascii >> shift) & 0xFF].korin;
            controls &= controls - 1;
        }
        return accepted;
    }

    // The decoder, noting (kNote) whether every character decoded is accepted by the character
    // check; the whole-file reader does not note and pays nothing for it.
    template <bool kNote>
    Progress decodeAs(std::string_view bytes, char* out, bool& allKorin) const {
        const auto* const begin = reinterpret_cast<const uint8_t*>(bytes.data());
        const uint8_t* const end = begin + bytes.size();
        const uint8_t* in = begin;
        char* const outBegin = out;
        // Noted in a local: allKorin might lie in the text written, and would be stored at every
        // character.
        bool korin = true;
        const auto progress = [&](Stop stop) {
            if constexpr (kNote) {
                allKorin = allKorin && korin;
            }
            return Progress{static_cast<std::size_t>(in - begin),
                            static_cast<std::size_t>(out - outBegin), stop};
        };
        while (in < end) {
            // ASCII bytes are their own characters.
            if (end - in >= 8) {
                uint64_t eight;
                std::memcpy(&eight, in, 8);
                if ((eight & 0x8080808080808080u) == 0) {
                    if constexpr (kNote) {
                        const uint64_t controls = ControlBytes(eight);
                        if (controls != 0) {
                            korin &= controlsAccepted(eight, controls);
                        }
                    }
                    std::memcpy(out, in, 8);
                    in += 8;
                    out += 8;
                    continue;
                }
            }
            const Entry& one = m_single[*in];
            if (one.length != 0) {
                std::memcpy(out, one.utf8, 4);
                out += one.length;
                ++in;
                if constexpr (kNote) {
                    korin &= one.korin;
                }
                continue;
            }
            if (!isLead(*in)) {
                return progress(Stop::NotText);
            }
            if (end - in == 1) {
                return progress(Stop::LeadByte);
            }
            const Entry& entry = pair(in[0], in[1]);
            if (entry.length == 0) {
                return progress(Stop::NotText);
            }
            std::memcpy(out, entry.utf8, 4);
            out += entry.length;
            in += 2;
            if constexpr (kNote) {
                korin &= entry.korin;
            }
        }
        return progress(Stop::End);
    }

    SJISCodeTable() : m_encoded(0x10000, 0) {
        m_leadRow.fill(-1);
        Converter converter = OpenStrictSJIS();
        if (!converter) {
            return;
        }
        std::vector<uint8_t> leads;
        for (int first = 0; first < 256; ++first) {
            const char byte = static_cast<char>(first);
            UErrorCode status = U_ZERO_ERROR;
            Entry entry = fromConverter(converter.get(), std::string_view(&byte, 1), status);
            if (status == U_TRUNCATED_CHAR_FOUND) {
                m_leadRow[first] = static_cast<int16_t>(leads.size());
                leads.push_back(static_cast<uint8_t>(first));
            }
            if (first < 0x80 && !(entry.length == 1 && entry.utf8[0] == byte)) {
                entry = Entry{{byte}, 1, SJISMapping::AsciiIdentity};
            }
            m_single[first] = Judged(entry);
            remember(entry, static_cast<uint16_t>(first));
        }
        m_pairs.resize(leads.size() * 256);
        for (const uint8_t first : leads) {
            for (int second = 0; second < 256; ++second) {
                const char bytes[2] = {static_cast<char>(first), static_cast<char>(second)};
                UErrorCode status = U_ZERO_ERROR;
                const Entry entry =
                    fromConverter(converter.get(), std::string_view(bytes, 2), status);
                m_pairs[static_cast<std::size_t>(m_leadRow[first]) * 256 + second] = Judged(entry);
                remember(entry, static_cast<uint16_t>(first << 8 | second));
            }
        }
        m_built = true;
    }

    // The UTF-8 form of the one character the converter decodes the bytes to, marked round trip
    // when it encodes back to the same bytes; an empty entry when the bytes are not one character
    // (status tells why decoding failed).
    static Entry fromConverter(UConverter* converter, std::string_view bytes, UErrorCode& status) {
        UChar decoded[4];
        ucnv_reset(converter);
        const int32_t units = ucnv_toUChars(converter, decoded, 4, bytes.data(),
                                            static_cast<int32_t>(bytes.size()), &status);
        if (U_FAILURE(status) || units <= 0 || units != U16_LENGTH(CodePointOf(decoded))) {
            return {};
        }
        // One character (an unpaired surrogate, which strict UTF-8 refuses, aside): at most four
        // UTF-8 bytes.
        Entry entry;
        int32_t utf8Length = 0;
        UErrorCode utf8Status = U_ZERO_ERROR;
        u_strToUTF8(entry.utf8, sizeof entry.utf8, &utf8Length, decoded, units, &utf8Status);
        if (U_FAILURE(utf8Status) || utf8Length <= 0) {
            return {};
        }
        entry.length = static_cast<uint8_t>(utf8Length);
        char encoded[8];
        UErrorCode encodeStatus = U_ZERO_ERROR;
        ucnv_reset(converter);
        const int32_t length =
            ucnv_fromUChars(converter, encoded, sizeof encoded, decoded, units, &encodeStatus);
        const bool roundTrip =
            U_SUCCESS(encodeStatus) && std::string_view(encoded, length) == bytes;
        entry.source = roundTrip ? SJISMapping::RoundTrip : SJISMapping::DecodeOnly;
        return entry;
    }

    // The entry, marked with whether the character check accepts its character.
    static Entry Judged(Entry entry) {
        entry.korin = entry.length != 0 && CLCUtility::IsKorinAvailableString(
                                               std::string_view(entry.utf8, entry.length));
        return entry;
    }

    static UChar32 CodePointOf(const UChar* units) {
        return U16_IS_LEAD(units[0]) && U16_IS_TRAIL(units[1])
                   ? U16_GET_SUPPLEMENTARY(units[0], units[1])
                   : units[0];
    }

    // Keeps the bytes of a round-trip entry as its character's form. ASCII characters are
    // written as themselves without the table; no Windows-31J character lies beyond the Basic
    // Multilingual Plane.
    void remember(const Entry& entry, uint16_t code) {
        if (entry.source != SJISMapping::RoundTrip) {
            return;
        }
        const auto* utf8 = reinterpret_cast<const uint8_t*>(entry.utf8);
        int32_t i = 0;
        UChar32 c;
        U8_NEXT(utf8, i, static_cast<int32_t>(entry.length), c);
        if (c >= 0x80 && c <= 0xFFFF) {
            m_encoded[static_cast<uint16_t>(c)] = code;
        }
    }

    bool m_built = false;
    std::array<Entry, 256> m_single{};
    // Row of each lead byte in m_pairs (256 entries per row, by trail byte), -1 for other bytes.
    std::array<int16_t, 256> m_leadRow{};
    std::vector<Entry> m_pairs;
    // The bytes of each character from U+0080 on: one byte (up to 0xFF) or lead << 8 | trail;
    // 0 for a character without a form.
    std::vector<uint16_t> m_encoded;
};

// Asks for huge pages for a large buffer about to be written, so that filling it takes a few
// page faults instead of one per 4 KiB.
void AdviseHugePages(void* buffer, std::size_t size) {
    constexpr std::uintptr_t kHugePage = 2 * 1024 * 1024;
    const auto begin =
        (reinterpret_cast<std::uintptr_t>(buffer) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(buffer) + size) & ~(kHugePage - 1);
    if (end > begin) {
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
}

// Strict Windows-31J -> UTF-8 of a text that arrives in pieces (a lead byte at the end of one
// piece pairs with the first byte of the next). Fails for good at the first sequence that is not
// text.
class SJISDecoder {
public:
    // Input is decoded this many bytes at a time, so that the output needs little spare room.
    static constexpr std::size_t kPiece = 256 * 1024;

    // expectedSize: the number of input bytes expected, to size the output once; noteKorin as
    // for Pieces below.
    explicit SJISDecoder(std::size_t expectedSize, bool noteKorin = false)
        : m_table(SJISCodeTable::instance()), m_noteKorin(noteKorin) {
        m_failed = !m_table.built();
        // Japanese text mixes one-byte ASCII (1 byte out) with two-byte characters (3 bytes
        // out); the room one piece needs comes on top, but never more than the whole input can
        // need (short texts are decoded often).
        const std::size_t expected = std::min(expectedSize, m_text.max_size() / 8);
        const std::size_t capacity =
            std::min(roomFor(expected + 1), expected / 2 * 3 + roomFor(kPiece + 1));
        // Only a hint (a file may claim any size): without it the text grows as it is written.
        try {
            m_text.reserve(capacity);
            AdviseHugePages(m_text.data(), capacity);
        } catch (const std::exception&) {
        }
    }

    // For a reader that takes the text piece by piece (takeDecoded after every append of at
    // most `pieceSize` bytes): the text is written to room for one piece, which is never
    // zero-filled and never holds more than one piece. With noteKorin the decoder notes whether
    // every character it decodes is one the character check accepts (allKorin).
    struct Pieces {
        std::size_t pieceSize;
        bool noteKorin = false;
    };
    explicit SJISDecoder(Pieces pieces)
        : m_table(SJISCodeTable::instance()),
          m_nPieceRoom(roomFor(pieces.pieceSize + 1)),
          m_piece(std::make_unique_for_overwrite<char[]>(m_nPieceRoom)),
          m_noteKorin(pieces.noteKorin) {
        m_failed = !m_table.built();
    }

    // False once the bytes so far are not text.
    bool append(std::string_view bytes) {
        while (!m_failed && !bytes.empty()) {
            if (m_lead >= 0) {
                decodeCarriedPair(static_cast<uint8_t>(bytes.front()));
                bytes.remove_prefix(1);
                continue;
            }
            const std::string_view piece = bytes.substr(0, kPiece);
            makeRoom(piece.size());
            const SJISCodeTable::Progress progress = decode(piece);
            m_written += progress.written;
            bytes.remove_prefix(progress.consumed);
            if (progress.stop == SJISCodeTable::Stop::NotText) {
                m_failed = true;
            } else if (progress.stop == SJISCodeTable::Stop::LeadByte) {
                m_lead = static_cast<uint8_t>(bytes.front());
                bytes.remove_prefix(1);
            }
        }
        return !m_failed;
    }

    // The text decoded since the last takeDecoded, for a reader that consumes it piece by piece.
    std::string_view decoded() const {
        return std::string_view(m_piece ? m_piece.get() : m_text.data(), m_written);
    }
    void takeDecoded() { m_written = 0; }
    // False when some bytes were not text or the last one is a lead byte.
    bool complete() const { return !m_failed && m_lead < 0; }
    // Whether every character decoded so far is one the character check accepts; false when
    // the decoder does not note it.
    bool allKorin() const { return m_noteKorin && m_allKorin; }

    // The decoded text; none when some bytes were not text or the last one is a lead byte.
    std::optional<std::string> finish() {
        if (m_failed || m_lead >= 0) {
            return std::nullopt;
        }
        m_text.resize(m_written);
        return std::move(m_text);
    }

private:
    static constexpr std::size_t roomFor(std::size_t inputBytes) {
        return SJISCodeTable::kBytesOut * inputBytes + SJISCodeTable::kSlack;
    }

    // The text is sized ahead of the bytes written into it (resizing zero-fills only the part
    // not sized before), so that the decoder can store without checking for room.
    void makeRoom(std::size_t inputBytes) {
        const std::size_t needed = m_written + roomFor(inputBytes);
        if (m_piece) {
            if (m_nPieceRoom < needed) {
                // More than a piece between two takes: the room grows, keeping what it holds.
                auto larger = std::make_unique_for_overwrite<char[]>(needed);
                std::memcpy(larger.get(), m_piece.get(), m_written);
                m_piece = std::move(larger);
                m_nPieceRoom = needed;
            }
            return;
        }
        if (m_text.size() < needed) {
            m_text.resize(needed);
        }
    }
    char* out() { return m_piece ? m_piece.get() : m_text.data(); }

    // Decodes the piece behind the text written; once a refused character has been seen there
    // is nothing left to note.
    SJISCodeTable::Progress decode(std::string_view piece) {
        char* const to = out() + m_written;
        return m_noteKorin && m_allKorin ? m_table.decodeNoting(piece, to, m_allKorin)
                                         : m_table.decode(piece, to);
    }

    void decodeCarriedPair(uint8_t trail) {
        const SJISCodeTable::Entry& entry = m_table.pair(static_cast<uint8_t>(m_lead), trail);
        m_lead = -1;
        if (entry.length == 0) {
            m_failed = true;
            return;
        }
        makeRoom(2);
        std::memcpy(out() + m_written, entry.utf8, 4);
        m_written += entry.length;
        m_allKorin = m_allKorin && entry.korin;
    }

    const SJISCodeTable& m_table;
    std::string m_text;
    // The room of a decoder for pieces, used instead of m_text.
    std::size_t m_nPieceRoom = 0;
    std::unique_ptr<char[]> m_piece;
    std::size_t m_written = 0;
    int m_lead = -1;  // a lead byte that ended the last piece
    bool m_failed = false;
    bool m_noteKorin = false;
    bool m_allKorin = true;
};

// The text is measured first and decoded into room of its exact size: a text of half-width
// katakana is three times its bytes, and growing a guess would hold two copies at once. With
// allKorin, also whether the character check accepts every character (false when not text).
std::optional<std::string> DecodeSJISToUTF8(std::string_view bytes, bool* allKorin = nullptr) {
    const SJISCodeTable& table = SJISCodeTable::instance();
    if (allKorin != nullptr) {
        *allKorin = false;
    }
    const std::optional<std::size_t> length = table.built() ? table.measure(bytes) : std::nullopt;
    if (!length) {
        return std::nullopt;
    }
    std::string text;
    // The decoder stores whole padded characters; the padding past the end is cut off after.
    text.resize(*length + SJISCodeTable::kSlack);
    bool korin = true;
    const SJISCodeTable::Progress progress = allKorin != nullptr
                                                 ? table.decodeNoting(bytes, text.data(), korin)
                                                 : table.decode(bytes, text.data());
    if (progress.stop != SJISCodeTable::Stop::End || progress.written != *length) {
        return std::nullopt;
    }
    if (allKorin != nullptr) {
        *allKorin = korin;
    }
    text.resize(*length);
    return text;
}

std::string ToUTF8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// ----- characters ------------------------------------------------------------------------------

bool IsTrimmedSpaceOfCategory(UChar32 c) {
    const int8_t category = u_charType(c);
    return category == U_SPACE_SEPARATOR || category == U_LINE_SEPARATOR ||
           category == U_PARAGRAPH_SEPARATOR || (c >= 0x000A && c <= 0x000D) || c == 0x0085;
}

// The trimmed characters of the Basic Multilingual Plane, taken from the character database
// once: trimming looks up both ends of every CSV field.
const std::bitset<0x10000>& TrimmedSpacesOfBmp() {
    static const std::bitset<0x10000> spaces = [] {
        std::bitset<0x10000> set;
        for (UChar32 c = 0; c < 0x10000; ++c) {
            set[static_cast<std::size_t>(c)] = IsTrimmedSpaceOfCategory(c);
        }
        return set;
    }();
    return spaces;
}

bool IsTrimmedSpace(UChar32 c) {
    return c >= 0 && c < 0x10000 ? TrimmedSpacesOfBmp().test(static_cast<std::size_t>(c))
                                 : IsTrimmedSpaceOfCategory(c);
}

// Calls visit(byteOffset, byteLength, codePoint) for every character; an ill-formed byte counts
// as one character of one byte (code point negative).
template <typename Visit>
void ForEachCodePoint(std::string_view text, Visit visit) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const std::size_t length = text.size();
    std::size_t i = 0;
    while (i < length) {
        const std::size_t start = i;
        UChar32 c;
        const uint8_t lead = bytes[i];
        // Three bytes after a lead of E1-EC or EE-EF are always well-formed when both follow as
        // continuation bytes: most Japanese text, without the general decoder.
        if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && i + 2 < length &&
            (bytes[i + 1] & 0xC0) == 0x80 && (bytes[i + 2] & 0xC0) == 0x80) {
            c = (lead & 0x0F) << 12 | (bytes[i + 1] & 0x3F) << 6 | (bytes[i + 2] & 0x3F);
            i += 3;
        } else {
            U8_NEXT(bytes, i, length, c);
        }
        if (!visit(start, i - start, c)) {
            return;
        }
    }
}

int64_t UTF16Units(UChar32 c) {
    return c > 0xFFFF ? 2 : 1;
}

// ----- files -----------------------------------------------------------------------------------

bool StatPath(const std::string& path, struct stat& info) {
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

CLCMacOSNative::WriteFunction& WriteSeam() {
    static CLCMacOSNative::WriteFunction write;
    return write;
}

bool WriteAll(int fd, const std::string& bytes) {
    const CLCMacOSNative::WriteFunction& seam = WriteSeam();
    std::size_t written = 0;
    while (written < bytes.size()) {
        const void* data = bytes.data() + written;
        const std::size_t size = bytes.size() - written;
        const ssize_t n = seam ? seam(fd, data, size) : ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now; false when closing reports an error (a write that did not reach the disk).
    bool close() {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

// What a read needs to know of an open file: whether it is a regular file and, if so, its size
// when it was opened (0 for anything else).
struct OpenedFile {
    bool regular = false;
    uint64_t size = 0;

    static OpenedFile Of(int fd) {
        struct stat info {};
        OpenedFile file;
        file.regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
        file.size = file.regular && info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
        return file;
    }
    // A regular file gives less than asked only at its end: once every byte it had when it was
    // opened has come, there is no need to ask again.
    bool ReadToEnd(uint64_t total, std::size_t got, std::size_t asked) const {
        return regular && total >= size && got < asked;
    }
};

// The decoded text of a file, read and decoded a piece at a time (not mapped: a file that
// shrinks while it is read must not bring the process down; a file that grows or shrinks gives
// the bytes actually read). None when it cannot be read, is larger than kMaxReadFileSize (told
// by its size before reading, or by the bytes read from one without a size, such as a pipe) or
// is not Windows-31J text; `status` says which.
// With allKorin, also whether the character check accepts every character (noted while
// decoding; false unless the whole text was read).
std::optional<std::string> ReadSJISText(const std::string& path, CLCMacOSNative::ReadStatus& status,
                                        bool* allKorin = nullptr) {
    using Status = CLCMacOSNative::ReadStatus;
    status = Status::Unreadable;
    if (allKorin != nullptr) {
        *allKorin = false;
    }
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return std::nullopt;
    }
    const OpenedFile file = OpenedFile::Of(fd.get());
    if (file.size > CLCMacOSNative::kMaxReadFileSize) {
        status = Status::TooLarge;
        return std::nullopt;
    }
    SJISDecoder decoder(static_cast<std::size_t>(file.size), allKorin != nullptr);
    const auto buffer = std::make_unique_for_overwrite<char[]>(SJISDecoder::kPiece);
    uint64_t total = 0;
    bool decodable = true;
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.get(), SJISDecoder::kPiece);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        total += static_cast<uint64_t>(n);
        if (total > CLCMacOSNative::kMaxReadFileSize) {
            status = Status::TooLarge;
            return std::nullopt;
        }
        decodable = decodable &&
                    decoder.append(std::string_view(buffer.get(), static_cast<std::size_t>(n)));
        // A regular file's size has been judged already; anything else is read to its end (or
        // to the limit), so that one too large is told apart from one that is not text.
        if (!decodable && file.regular) {
            break;
        }
        if (file.ReadToEnd(total, static_cast<std::size_t>(n), SJISDecoder::kPiece)) {
            break;
        }
    }
    const bool korin = decoder.allKorin();
    std::optional<std::string> text = decodable ? decoder.finish() : std::nullopt;
    status = text ? Status::Read : Status::NotSJIS;
    if (allKorin != nullptr) {
        *allKorin = text && korin;
    }
    return text;
}

// ReadSJISText of a path the access policy lets the library read; the text, empty when none.
std::string ReadAccessibleSJISText(const std::string& path, CLCMacOSNative::ReadStatus& status,
                                   bool* allKorin) {
    status = CLCMacOSNative::ReadStatus::Unreadable;
    if (allKorin != nullptr) {
        *allKorin = false;
    }
    if (!IsAccessible(path) || path.empty()) {
        return {};
    }
    return ReadSJISText(path, status, allKorin).value_or(std::string());
}

// What a reader asks of the file it opens before reading any of it, and what it is told.
struct ReadingRule {
    bool regularOnly = false;
    uint64_t maxBytes = UINT64_MAX;
    uint64_t* openedSize = nullptr;  // told the size once the file is open
    bool* allKorin = nullptr;        // told whether the character check accepts every character
};

CLCMacOSNative::PieceReading ReadSJISPieces(const std::string& path, const ReadingRule& rule,
                                            const CLCMacOSNative::PieceConsumer& consume) {
    using PieceReading = CLCMacOSNative::PieceReading;
    bool unnoted = false;
    bool& allKorin = rule.allKorin != nullptr ? *rule.allKorin : unnoted;
    allKorin = false;
    if (!IsAccessible(path) || path.empty()) {
        return PieceReading::Unreadable;
    }
    // Opened without waiting when only a regular file will do: a pipe must not hold the reader
    // until someone writes to it.
    const int flags = O_RDONLY | O_CLOEXEC | (rule.regularOnly ? O_NONBLOCK | O_NOCTTY : 0);
    const FileDescriptor fd(::open(path.c_str(), flags));
    if (fd.get() < 0) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        return rule.regularOnly && missing ? PieceReading::NoFile : PieceReading::Unreadable;
    }
    // A regular file is read in pieces of its size and one byte more, so that the first read
    // gives it all and tells its end (less than asked); anything else in pieces of kPiece.
    const OpenedFile file = OpenedFile::Of(fd.get());
    if (rule.regularOnly && !file.regular) {
        return PieceReading::NoFile;
    }
    if (rule.regularOnly && file.size == 0) {
        return PieceReading::Empty;
    }
    if (rule.openedSize != nullptr) {
        *rule.openedSize = file.size;
    }
    if (file.size > rule.maxBytes) {
        return PieceReading::TooLarge;
    }
    const std::size_t pieceSize =
        file.regular
            ? static_cast<std::size_t>(std::min<uint64_t>(file.size + 1, SJISDecoder::kPiece))
            : SJISDecoder::kPiece;
    SJISDecoder decoder(SJISDecoder::Pieces{pieceSize, rule.allKorin != nullptr});
    allKorin = decoder.allKorin();
    const auto buffer = std::make_unique_for_overwrite<char[]>(pieceSize);
    uint64_t total = 0;
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.get(), pieceSize);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return PieceReading::Unreadable;
        }
        if (n == 0) {
            return decoder.complete() ? PieceReading::Complete : PieceReading::NotSJIS;
        }
        total += static_cast<uint64_t>(n);
        const bool decodable =
            decoder.append(std::string_view(buffer.get(), static_cast<std::size_t>(n)));
        allKorin = decoder.allKorin();
        const bool goOn = decoder.decoded().empty() || consume(decoder.decoded());
        decoder.takeDecoded();
        if (!decodable) {
            return PieceReading::NotSJIS;
        }
        if (!goOn) {
            return PieceReading::Stopped;
        }
        if (file.ReadToEnd(total, static_cast<std::size_t>(n), pieceSize)) {
            return decoder.complete() ? PieceReading::Complete : PieceReading::NotSJIS;
        }
    }
}

// The file that a write to `path` lands in: symbolic links are followed (at most 40 of them, as
// the system does), so that the link stays and the file it names is replaced. The last one may
// name nothing yet. None for a longer chain, a loop or a path that cannot be looked at.
std::optional<std::string> FollowLinks(const std::string& path) {
    fs::path current = path;
    for (int links = 0; links <= 40; ++links) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            return errno == ENOENT ? std::optional<std::string>(current.string()) : std::nullopt;
        }
        if (!S_ISLNK(info.st_mode)) {
            return current.string();
        }
        std::error_code ec;
        const fs::path target = fs::read_symlink(current, ec);
        if (ec) {
            return std::nullopt;
        }
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return std::nullopt;
}

// Creates a new, empty file with a name of its own beside `target` (same folder, so same file
// system) and the mode a newly created file gets. Its path goes to `created`.
int CreateFileBeside(const fs::path& target, std::string& created) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::random_device seed;
    std::mt19937_64 random(static_cast<uint64_t>(seed()) << 32 ^ seed() ^ ::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(random()));
        const fs::path candidate = folder / ("." + target.filename().string() + suffix + ".tmp");
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            created = candidate.string();
            return fd;
        }
    }
    return -1;
}

// Writes the bytes to a new file beside `target`, brings them to the disk, and renames the new
// file over `target`; on any failure the new file is removed and `target` is as it was. An
// existing target that is not a regular file is refused without being opened (opening a FIFO
// would wait for a reader). The new file takes the mode (and, where allowed, the owner) of the
// file it replaces.
bool ReplaceFile(const std::string& target, const std::string& bytes) {
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if ((exists && !S_ISREG(existing.st_mode)) || (!exists && errno != ENOENT)) {
        return false;
    }
    std::string temporary;
    FileDescriptor fd(CreateFileBeside(target, temporary));
    if (fd.get() < 0) {
        return false;
    }
    if (exists) {
        // Best effort: only the owner's own group or root may hand the file over.
        (void)::fchown(fd.get(), existing.st_uid, existing.st_gid);
    }
    const bool replaced = (!exists || ::fchmod(fd.get(), existing.st_mode & 07777) == 0) &&
                          WriteAll(fd.get(), bytes) && ::fsync(fd.get()) == 0 && fd.close() &&
                          ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!replaced) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const fs::path folder =
        fs::path(target).has_parent_path() ? fs::path(target).parent_path() : fs::path(".");
    const FileDescriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() >= 0) {
        ::fsync(folderFd.get());
    }
    return true;
}

std::string DeletingLastPathComponent(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    const auto slash = trimmed.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    return slash == 0 ? std::string("/") : trimmed.substr(0, slash);
}

// ----- dates -----------------------------------------------------------------------------------

std::array<std::unique_ptr<icu::SimpleDateFormat>, 4> gDateTimeFormat;

struct FormatterSpec {
    const char16_t* pattern;
    const char* calendar;
};

constexpr FormatterSpec kFormatterSpecs[] = {
    {u"yyyy/MM/dd", "gregorian"},
    {u"yyyy/MM/dd HH:mm:ss", "gregorian"},
    {u"GGyy/MM/dd", "japanese"},
    {u"GGyy/MM/dd HH:mm:ss", "japanese"},
};

// Writes every lone digit with a leading zero ("2024/5/1" -> "2024/05/01"). ICU's strict parse
// takes a one-digit month but refuses a one-digit field at the very end of the text, while
// dates such as 5月1日 must be read.
icu::UnicodeString PadSingleDigits(const icu::UnicodeString& text) {
    icu::UnicodeString padded;
    const int32_t length = text.length();
    for (int32_t i = 0; i < length; ++i) {
        const char16_t c = text.charAt(i);
        const bool isDigit = c >= u'0' && c <= u'9';
        const auto isDigitAt = [&](int32_t k) {
            return k >= 0 && k < length && text.charAt(k) >= u'0' && text.charAt(k) <= u'9';
        };
        if (isDigit && !isDigitAt(i - 1) && !isDigitAt(i + 1)) {
            padded.append(u'0');
        }
        padded.append(c);
    }
    return padded;
}

std::optional<UDate> ParseStrict(int formatterIndex, const icu::UnicodeString& rawText) {
    icu::SimpleDateFormat* formatter = createDateFormatter(formatterIndex);
    if (formatter == nullptr) {
        return std::nullopt;
    }
    const icu::UnicodeString text = PadSingleDigits(rawText);
    icu::ParsePosition position(0);
    const UDate date = formatter->parse(text, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != text.length()) {
        return std::nullopt;
    }
    return date;
}

int CompareDates(UDate date, UDate bound) {
    return date == bound ? 0 : (date > bound ? 1 : 2);
}

}  // namespace

// ===== access policy ===========================================================================

void CLCMacOSNative::setAccessPolicy(AccessPolicy allows) {
    Policy() = std::move(allows);
}

// ===== paths and files =========================================================================

std::string CLCMacOSNative::homeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir) {
        return entry->pw_dir;
    }
    return {};
}

std::string CLCMacOSNative::getBundlePath() {
    return CLCLoadResource().getBundlePath();
}

bool CLCMacOSNative::pathFileExists(const std::string& path) {
    struct stat info {};
    return IsAccessible(path) && StatPath(path, info) && !S_ISDIR(info.st_mode);
}

bool CLCMacOSNative::pathDirectoryExists(const std::string& path, bool parentFolder) {
    // With parentFolder the question is whether the given path could be created, so the policy
    // judges the path itself (a file the user chose to save), not its folder.
    if (!IsAccessible(path)) {
        return false;
    }
    const std::string folder = parentFolder ? DeletingLastPathComponent(path) : path;
    struct stat info {};
    return StatPath(folder, info) && S_ISDIR(info.st_mode);
}

bool CLCMacOSNative::pathFileIsRead(const std::string& path) {
    return IsAccessible(path) && !path.empty() && ::access(path.c_str(), R_OK) == 0;
}

uint64_t CLCMacOSNative::getSizeOfFile(const std::string& path) {
    struct stat info {};
    if (!IsAccessible(path) || !StatPath(path, info) || S_ISDIR(info.st_mode)) {
        return kNoFileSize;
    }
    return static_cast<uint64_t>(info.st_size);
}

uint64_t CLCMacOSNative::getFileSize(const std::string& path) {
    struct stat info {};
    if (!IsAccessible(path) || !StatPath(path, info)) {
        return kNoFileSize;
    }
    return static_cast<uint64_t>(info.st_size);
}

std::string CLCMacOSNative::readSJISFile(const std::string& path) {
    ReadStatus status;
    return readSJISFile(path, status);
}

std::string CLCMacOSNative::readSJISFile(const std::string& path, ReadStatus& status) {
    return ReadAccessibleSJISText(path, status, nullptr);
}

std::string CLCMacOSNative::readSJISFile(const std::string& path, ReadStatus& status,
                                         bool& allKorin) {
    return ReadAccessibleSJISText(path, status, &allKorin);
}

bool CLCMacOSNative::writeSJISFile(const std::string& path, const std::string& text, bool isUtf8) {
    if (!IsAccessible(path) || path.empty()) {
        return false;
    }
    // Windows-31J input is decoded and encoded again, so that only its canonical form is written.
    std::optional<std::string> decoded;
    if (!isUtf8 && !(decoded = DecodeSJISToUTF8(text))) {
        return false;
    }
    const std::optional<std::string> bytes = encodeSJIS(isUtf8 ? text : *decoded);
    if (!bytes) {
        return false;
    }
    const std::optional<std::string> target = FollowLinks(path);
    return target && ReplaceFile(*target, *bytes);
}

void CLCMacOSNative::setWriteFunction(WriteFunction write) {
    WriteSeam() = std::move(write);
}

void CLCMacOSNative::adviseLargeBuffer(void* buffer, std::size_t size) {
    AdviseHugePages(buffer, size);
}

std::optional<std::string> CLCMacOSNative::decodeSJIS(std::string_view sjisBytes) {
    return DecodeSJISToUTF8(sjisBytes);
}

std::optional<std::string> CLCMacOSNative::decodeSJIS(std::string_view sjisBytes, bool& allKorin) {
    return DecodeSJISToUTF8(sjisBytes, &allKorin);
}

std::optional<std::string> CLCMacOSNative::encodeSJIS(std::string_view utf8Text) {
    return SJISCodeTable::instance().encode(utf8Text);
}

CLCMacOSNative::SJISMapping CLCMacOSNative::sjisMappingOf(std::string_view sjisBytes) {
    const SJISCodeTable& table = SJISCodeTable::instance();
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(sjisBytes[i]); };
    if (sjisBytes.size() == 1) {
        return table.single(byte(0)).source;
    }
    if (sjisBytes.size() == 2 && table.isLead(byte(0))) {
        return table.pair(byte(0), byte(1)).source;
    }
    return SJISMapping::None;
}

std::string CLCMacOSNative::appendFilePath(const std::string& folder, const std::string& name) {
    std::string base = folder;
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    std::string component = name;
    while (!component.empty() && component.front() == '/') {
        component.erase(0, 1);
    }
    while (!component.empty() && component.back() == '/') {
        component.pop_back();
    }
    if (base.empty()) {
        return component;
    }
    if (component.empty()) {
        return base;
    }
    return base.back() == '/' ? base + component : base + "/" + component;
}

std::string CLCMacOSNative::getLastPathComponent(const std::string& path, bool keepExtension) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    const auto slash = trimmed.rfind('/');
    std::string component =
        (slash == std::string::npos || trimmed == "/") ? trimmed : trimmed.substr(slash + 1);
    if (!keepExtension) {
        const std::string extension = getPathExtension(component);
        if (!extension.empty()) {
            component.resize(component.size() - extension.size() - 1);
        }
    }
    return component;
}

std::string CLCMacOSNative::getPathExtension(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    const auto slash = trimmed.rfind('/');
    const std::string component = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    const auto dot = component.rfind('.');
    // A leading dot marks a hidden name, not an extension.
    if (dot == std::string::npos || dot == 0) {
        return {};
    }
    return component.substr(dot + 1);
}

CLCMacOSNative::PieceReading CLCMacOSNative::readSJISFileInPieces(const std::string& path,
                                                                  const PieceConsumer& consume) {
    return ReadSJISPieces(path, ReadingRule{}, consume);
}

CLCMacOSNative::PieceReading CLCMacOSNative::readRegularSJISFileInPieces(
    const std::string& path, uint64_t maxBytes, RegularFileReading& told,
    const PieceConsumer& consume) {
    told = RegularFileReading{};
    return ReadSJISPieces(path,
                          ReadingRule{.regularOnly = true,
                                      .maxBytes = maxBytes,
                                      .openedSize = &told.size,
                                      .allKorin = &told.allKorin},
                          consume);
}

bool CLCMacOSNative::getFilesUnderFolder(const std::string& folder,
                                         std::vector<std::string>& files) {
    files.clear();
    if (folder.empty() || !IsAccessible(folder)) {
        return false;
    }
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        return false;
    }
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : it) {
        const std::string name = entry.path().filename().string();
        if (name == ".DS_Store") {
            continue;
        }
        const std::string fullPath = appendFilePath(folder, name);
        struct stat info {};
        if (StatPath(fullPath, info) && S_ISDIR(info.st_mode)) {
            continue;
        }
        found.push_back(fullPath);
    }
    std::sort(found.begin(), found.end());
    files = std::move(found);
    return true;
}

// ===== texts ===================================================================================

bool CLCMacOSNative::isTrimmedSpace(UChar32 c) {
    return IsTrimmedSpace(c);
}

std::string CLCMacOSNative::stringByTrimming(const std::string& text) {
    std::optional<std::size_t> begin;
    std::size_t end = 0;
    ForEachCodePoint(text, [&](std::size_t offset, std::size_t length, UChar32 c) {
        if (c < 0 || !IsTrimmedSpace(c)) {
            if (!begin) {
                begin = offset;
            }
            end = offset + length;
        }
        return true;
    });
    return begin ? text.substr(*begin, end - *begin) : std::string();
}

std::string CLCMacOSNative::characterByTrimming(const std::string& text, bool isUtf8) {
    if (isUtf8) {
        return stringByTrimming(text);
    }
    const std::optional<std::string> utf8 = decodeSJIS(text);
    if (!utf8) {
        return {};
    }
    return encodeSJIS(stringByTrimming(*utf8)).value_or(std::string());
}

int64_t CLCMacOSNative::getCharacterLength(std::string_view text) {
    // ASCII text (codes, numbers, most IDs) has one unit per byte.
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return static_cast<int64_t>(text.size());
    }
    int64_t units = 0;
    ForEachCodePoint(text, [&](std::size_t, std::size_t, UChar32 c) {
        units += UTF16Units(c);
        return true;
    });
    return units;
}

int64_t CLCMacOSNative::getStringLength(const std::string& text, int64_t index) {
    if (index < 0) {
        return 0;
    }
    int64_t unit = 0;
    int64_t bytes = 0;
    ForEachCodePoint(text, [&](std::size_t, std::size_t length, UChar32 c) {
        const int64_t units = UTF16Units(c);
        if (index < unit + units) {
            bytes = static_cast<int64_t>(length);
            return false;
        }
        unit += units;
        return true;
    });
    return bytes;
}

std::string CLCMacOSNative::subStringWithCharacterLength(const std::string& text, int64_t start,
                                                         int64_t count) {
    if (start < 0) {
        start = 0;
    }
    if (start >= getCharacterLength(text)) {
        return text;
    }
    if (count <= 0) {
        return {};
    }
    const icu::UnicodeString utf16 = icu::UnicodeString::fromUTF8(text);
    const int64_t available = utf16.length() - start;
    return ToUTF8(utf16.tempSubString(static_cast<int32_t>(start),
                                      static_cast<int32_t>(std::min(count, available))));
}

bool CLCMacOSNative::isAllMultiByteString(std::string_view text) {
    bool allMultiByte = true;
    ForEachCodePoint(text, [&](std::size_t, std::size_t length, UChar32) {
        allMultiByte = length > 1;
        return allMultiByte;
    });
    return allMultiByte;
}

int CLCMacOSNative::isNumberString(const std::string& text, bool allowExponent) {
    bool signPending = false;
    bool dotSeen = false;
    bool exponentSeen = false;
    bool exponentSigned = false;
    bool valid = false;
    bool previousWasDigit = false;
    bool previousWasExponentMarker = false;
    int result = -3;

    const std::size_t length = text.size();
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            return -1;  // the first byte of a multi-byte character
        }
        bool stop = false;
        if (c >= '0' && c <= '9') {
            if (exponentSeen && !exponentSigned) {
                valid = false;  // an exponent must carry a sign
            } else {
                valid = true;
                signPending = false;
            }
            if (valid) {
                result = 0;
            } else {
                result = -3;
                stop = true;
            }
        } else if (c == '+' || c == '-') {
            const bool placeAllowed = (i == 0 || previousWasExponentMarker) && i + 1 < length;
            if (placeAllowed) {
                signPending = true;
                exponentSigned = exponentSeen;
            } else {
                result = -3;
                stop = true;
            }
        } else if (c == '.') {
            if (dotSeen || exponentSeen || signPending) {
                result = -3;
                stop = true;
            } else {
                dotSeen = true;
            }
        } else if (c == 'E' || c == 'e') {
            if (allowExponent && !exponentSeen && previousWasDigit) {
                exponentSeen = true;
                valid = false;
            } else {
                result = -2;
                stop = true;
            }
        } else {
            result = -2;
            stop = true;
        }
        if (stop) {
            valid = false;
            break;
        }
        previousWasDigit = c >= '0' && c <= '9';
        previousWasExponentMarker = c == 'E' || c == 'e';
    }
    if (valid) {
        return 0;
    }
    return (result == -1 || result == -2) ? result : -3;
}

// ===== dates ===================================================================================

std::string CLCMacOSNative::dateTimeNow(const std::string& datePattern,
                                        const std::string& timePattern) {
    std::string pattern = datePattern;
    if (!timePattern.empty()) {
        if (!pattern.empty()) {
            pattern += ' ';
        }
        pattern += timePattern;
    }
    if (pattern.empty()) {
        return {};
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(icu::UnicodeString::fromUTF8(pattern),
                                    icu::Locale("ja_JP@calendar=gregorian"), status);
    if (U_FAILURE(status)) {
        return {};
    }
    icu::UnicodeString formatted;
    formatter.format(icu::Calendar::getNow(), formatted);
    return ToUTF8(formatted);
}

bool CLCMacOSNative::dateTimeChange(const std::string& text) {
    return dateStringToDate(text).has_value();
}

int CLCMacOSNative::rangeDate(const std::string& date, const std::string& from,
                              const std::string& to, bool bothRequired) {
    const std::optional<UDate> day = dateStringToDate(date);
    if (!day) {
        return -2;
    }
    std::optional<UDate> lower;
    std::optional<UDate> upper;
    if (!bothRequired) {
        if (from.empty() && to.empty()) {
            return -5;
        }
        if (!from.empty() && !(lower = dateStringToDate(from))) {
            return -3;
        }
        if (!to.empty() && !(upper = dateStringToDate(to))) {
            return -4;
        }
    } else {
        if (!(lower = dateStringToDate(from))) {
            return -3;
        }
        if (!(upper = dateStringToDate(to))) {
            return -4;
        }
    }
    const int lowCode = lower ? CompareDates(*day, *lower) : 15;
    const int highCode = upper ? CompareDates(*day, *upper) * 16 : 240;
    return lowCode + highCode;
}

icu::SimpleDateFormat* createDateFormatter(int index) {
    if (index < 0 || index >= static_cast<int>(gDateTimeFormat.size())) {
        return nullptr;
    }
    std::unique_ptr<icu::SimpleDateFormat>& formatter = gDateTimeFormat[index];
    if (!formatter) {
        // No locale of our own: era names follow the process's locale.
        const FormatterSpec& spec = kFormatterSpecs[index];
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale locale = icu::Locale::getDefault();
        locale.setKeywordValue("calendar", spec.calendar, status);
        auto created = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(spec.pattern),
                                                               locale, status);
        if (U_FAILURE(status)) {
            return nullptr;
        }
        created->setLenient(false);
        // Calendar dates, not instants: read in UTC, which has no day without a midnight.
        created->adoptTimeZone(icu::TimeZone::createTimeZone(UNICODE_STRING_SIMPLE("Etc/UTC")));
        formatter = std::move(created);
    }
    return formatter.get();
}

namespace {

std::optional<UDate> ParseDateText(const std::string& text);

}  // namespace

std::optional<UDate> dateStringToDate(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    // A check compares every date cell with the same few bounds (an era's first and last day),
    // and the formatters parse slowly: answers are kept per thread, a bounded number of them.
    constexpr std::size_t kMaxRemembered = 1024;
    thread_local std::unordered_map<std::string, std::optional<UDate>> remembered;
    if (const auto found = remembered.find(text); found != remembered.end()) {
        return found->second;
    }
    if (remembered.size() >= kMaxRemembered) {
        remembered.clear();
    }
    const std::optional<UDate> date = ParseDateText(text);
    remembered.emplace(text, date);
    return date;
}

namespace {

std::optional<UDate> ParseDateText(const std::string& text) {
    icu::UnicodeString value = icu::UnicodeString::fromUTF8(text);
    const bool hasTime = value.indexOf(u':') >= 0;
    static const icu::UnicodeString kNumericCharacters(u"1234567890/:.- ");
    bool numericForm = true;
    for (int32_t i = 0; i < value.length(); ++i) {
        if (kNumericCharacters.indexOf(value.charAt(i)) < 0) {
            numericForm = false;
            break;
        }
    }
    if (numericForm) {
        value.findAndReplace(u"-", u"/").findAndReplace(u".", u"/");
        return ParseStrict(hasTime ? 1 : 0, value);
    }
    value.findAndReplace(u"元", u"01")
        .findAndReplace(u"年", u"/")
        .findAndReplace(u"月", u"/")
        .findAndReplace(u"日", u"");
    return ParseStrict(hasTime ? 3 : 2, value);
}

}  // namespace
