// Windows-31J texts: decoding and encoding checked code by code against ICU's windows-31j
// converter (and glibc's CP932 where the system has it), files read in pieces, writing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include "CLCMacOSNative.h"
#include "CLCUtility.h"
#include "TestTempDir.h"

namespace fs = std::filesystem;

namespace {

using Mapping = CLCMacOSNative::SJISMapping;

std::string Utf8Of(const std::u16string& text) {
    std::string utf8;
    icu::UnicodeString(text.data(), static_cast<int32_t>(text.size())).toUTF8String(utf8);
    return utf8;
}

std::string Utf8Of(UChar32 c) {
    std::string utf8;
    icu::UnicodeString(c).toUTF8String(utf8);
    return utf8;
}

std::string Hex(const std::string& bytes) {
    std::string hex;
    for (const char byte : bytes) {
        char two[3];
        std::snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(byte));
        hex += two;
    }
    return hex;
}

// ICU's windows-31j converter as it stands: strict, no fallbacks.
class IcuWindows31J {
public:
    IcuWindows31J() {
        UErrorCode status = U_ZERO_ERROR;
        m_converter.reset(ucnv_open("windows-31j", &status));
        ucnv_setToUCallBack(m_converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                            &status);
        ucnv_setFromUCallBack(m_converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr,
                              nullptr, &status);
        ucnv_setFallback(m_converter.get(), false);
        EXPECT_TRUE(U_SUCCESS(status));
    }

    // The whole text decoded, with the offset in `bytes` of the sequence behind each unit.
    std::optional<std::u16string> decode(const std::string& bytes,
                                         std::vector<int32_t>* offsets = nullptr,
                                         UErrorCode* error = nullptr) {
        std::u16string decoded(bytes.size() + 1, u'\0');
        std::vector<int32_t> at(decoded.size());
        char16_t* target = decoded.data();
        const char* source = bytes.data();
        UErrorCode status = U_ZERO_ERROR;
        ucnv_reset(m_converter.get());
        ucnv_toUnicode(m_converter.get(), &target, target + decoded.size(), &source,
                       source + bytes.size(), at.data(), true, &status);
        if (error != nullptr) {
            *error = status;
        }
        if (U_FAILURE(status)) {
            return std::nullopt;
        }
        decoded.resize(static_cast<std::size_t>(target - decoded.data()));
        if (offsets != nullptr) {
            *offsets = std::move(at);
        }
        return decoded;
    }

    // The bytes the converter writes; "" for a character it skips without an error.
    std::optional<std::string> encode(const std::u16string& text) {
        std::string bytes(text.size() * 4 + 4, '\0');
        UErrorCode status = U_ZERO_ERROR;
        ucnv_reset(m_converter.get());
        const int32_t length =
            ucnv_fromUChars(m_converter.get(), bytes.data(), static_cast<int32_t>(bytes.size()),
                            text.data(), static_cast<int32_t>(text.size()), &status);
        if (U_FAILURE(status)) {
            return std::nullopt;
        }
        bytes.resize(static_cast<std::size_t>(length));
        return bytes;
    }

    bool isLead(uint8_t byte) {
        UErrorCode status = U_ZERO_ERROR;
        decode(std::string(1, static_cast<char>(byte)), nullptr, &status);
        return status == U_TRUNCATED_CHAR_FOUND;
    }

private:
    struct Closer {
        void operator()(UConverter* converter) const { ucnv_close(converter); }
    };
    std::unique_ptr<UConverter, Closer> m_converter;
};

// glibc's iconv between UTF-8 and CP932; absent on systems without the conversion module.
class GlibcCp932 {
public:
    GlibcCp932()
        : m_decoder(::iconv_open("UTF-8", "CP932")), m_encoder(::iconv_open("CP932", "UTF-8")) {}
    ~GlibcCp932() {
        for (const iconv_t cd : {m_decoder, m_encoder}) {
            if (cd != kNone) {
                ::iconv_close(cd);
            }
        }
    }
    bool available() const { return m_decoder != kNone && m_encoder != kNone; }
    std::optional<std::string> decode(const std::string& bytes) { return run(m_decoder, bytes); }
    std::optional<std::string> encode(const std::string& utf8) { return run(m_encoder, utf8); }

private:
    static inline const iconv_t kNone = reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1));

    static std::optional<std::string> run(iconv_t cd, std::string input) {
        std::string output(input.size() * 4 + 4, '\0');
        char* in = input.data();
        char* out = output.data();
        std::size_t inLeft = input.size();
        std::size_t outLeft = output.size();
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (::iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) ||
            inLeft != 0) {
            return std::nullopt;
        }
        output.resize(output.size() - outLeft);
        return output;
    }

    iconv_t m_decoder;
    iconv_t m_encoder;
};

// The reference for whole texts: what the converter decodes, every ASCII byte being itself.
std::optional<std::string> DecodeByConverter(const std::string& bytes) {
    IcuWindows31J icu;
    std::vector<int32_t> offsets;
    std::optional<std::u16string> decoded = icu.decode(bytes, &offsets);
    if (!decoded) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < decoded->size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[static_cast<std::size_t>(offsets[i])]);
        if (byte < 0x80) {
            (*decoded)[i] = byte;  // an ASCII byte is only ever a character of its own
        }
    }
    return Utf8Of(*decoded);
}

// Every single byte and every lead/trail pair of the converter's lead bytes.
std::vector<std::string> EveryCode(IcuWindows31J& icu) {
    std::vector<std::string> codes;
    for (int first = 0; first < 256; ++first) {
        codes.emplace_back(1, static_cast<char>(first));
        if (icu.isLead(static_cast<uint8_t>(first))) {
            for (int second = 0; second < 256; ++second) {
                codes.push_back({static_cast<char>(first), static_cast<char>(second)});
            }
        }
    }
    return codes;
}

// Reports the first few disagreements of a sweep and counts them all.
class Disagreements {
public:
    ~Disagreements() { EXPECT_EQ(m_count, 0) << "disagreements in all"; }
    void add(const std::string& what) {
        if (++m_count <= 10) {
            ADD_FAILURE() << what;
        }
    }

private:
    int m_count = 0;
};

// ----- the code table --------------------------------------------------------------------------

// For every code the converter knows: the character it decodes to (ASCII bytes as themselves),
// where the table says it came from, and the one byte form the character is written with.
TEST(Windows31JTable, EveryMappedCodeDecodesAsTheConverterSaysAndEncodesToOneForm) {
    IcuWindows31J icu;
    std::map<Mapping, int> counts;
    Disagreements disagreements;
    for (const std::string& code : EveryCode(icu)) {
        const std::optional<std::u16string> character = icu.decode(code);
        const auto first = static_cast<unsigned char>(code[0]);
        const bool ascii = code.size() == 1 && first < 0x80;
        Mapping expected = Mapping::None;
        std::optional<std::string> text;
        std::string canonical = code;
        if (ascii && character != std::u16string(1, first)) {
            expected = Mapping::AsciiIdentity;
            text = code;
        } else if (character) {
            text = Utf8Of(*character);
            const std::optional<std::string> written = icu.encode(*character);
            expected = written == code ? Mapping::RoundTrip : Mapping::DecodeOnly;
            canonical = written.value_or("");
        }
        ++counts[expected];
        const std::string where = "code " + Hex(code);
        if (CLCMacOSNative::sjisMappingOf(code) != expected) {
            disagreements.add(where + ": source " +
                              std::to_string(int(CLCMacOSNative::sjisMappingOf(code))) +
                              ", expected " + std::to_string(int(expected)));
        }
        if (CLCMacOSNative::decodeSJIS(code) != text) {
            disagreements.add(where + ": decoded differently");
        }
        if (text && CLCMacOSNative::encodeSJIS(*text) != canonical) {
            disagreements.add(where + ": encoded as " +
                              Hex(CLCMacOSNative::encodeSJIS(*text).value_or("none")));
        }
        if (expected == Mapping::DecodeOnly &&
            CLCMacOSNative::sjisMappingOf(canonical) != Mapping::RoundTrip) {
            disagreements.add(where + ": its character's form " + Hex(canonical) +
                              " is not a round trip");
        }
    }
    const int mapped =
        counts[Mapping::RoundTrip] + counts[Mapping::DecodeOnly] + counts[Mapping::AsciiIdentity];
    EXPECT_GE(mapped, 7915);
    // 1A, 1C, 7F; and the one-way codes of rows 87, ED, EE and FA-FC.
    EXPECT_EQ(counts[Mapping::AsciiIdentity], 3);
    EXPECT_EQ(counts[Mapping::DecodeOnly], 398);
}

// The whole Basic Multilingual Plane: a character is written with the bytes the converter gives
// it when those decode back to it, ASCII as itself, and otherwise refused, also where the
// converter would drop it (default-ignorable characters) or write it one way (U+F86F).
TEST(Windows31JTable, EveryCharacterIsWrittenByItsRoundTripOrRefused) {
    IcuWindows31J icu;
    Disagreements disagreements;
    int dropped = 0;
    for (UChar32 c = 0; c <= 0xFFFF; ++c) {
        if (U_IS_SURROGATE(c)) {
            continue;
        }
        const std::u16string unit(1, static_cast<char16_t>(c));
        const std::optional<std::string> written = icu.encode(unit);
        std::optional<std::string> expected;
        if (c < 0x80) {
            expected = std::string(1, static_cast<char>(c));
        } else if (written && !written->empty() && icu.decode(*written) == unit) {
            expected = written;
        }
        if (written && written->empty()) {
            ++dropped;
            EXPECT_TRUE(u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) << c;
        }
        // Between two letters, so that a character dropped is told from one refused.
        const std::optional<std::string> ours = CLCMacOSNative::encodeSJIS("a" + Utf8Of(c) + "b");
        if (ours != (expected ? std::optional<std::string>("a" + *expected + "b") : std::nullopt)) {
            disagreements.add("U+" + Hex(std::string{char(c >> 8), char(c & 0xFF)}) + ": " +
                              Hex(ours.value_or("none")));
        }
    }
    EXPECT_GT(dropped, 0) << "the converter's silent drops are covered";
    for (const UChar32 c : {0x10000, 0x1F600, 0x10FFFF}) {
        EXPECT_FALSE(CLCMacOSNative::encodeSJIS(Utf8Of(c)).has_value()) << c;
    }
}

// A second witness: glibc's CP932 reads every byte and pair the same way, and writes every
// character the same way, except nine it writes one way that have no Windows-31J form.
TEST(Windows31JTable, GlibcCp932AgreesCodeByCode) {
    GlibcCp932 glibc;
    if (!glibc.available()) {
        GTEST_SKIP() << "iconv has no CP932 on this system";
    }
    Disagreements disagreements;
    for (int first = 0; first < 256; ++first) {
        for (int second = -1; second < 256; ++second) {
            std::string bytes(1, static_cast<char>(first));
            if (second >= 0) {
                bytes.push_back(static_cast<char>(second));
            }
            if (CLCMacOSNative::decodeSJIS(bytes) != glibc.decode(bytes)) {
                disagreements.add("bytes " + Hex(bytes));
            }
        }
    }
    const std::vector<UChar32> glibcOneWay = {0x00A2, 0x00A3, 0x00A5, 0x00AC, 0x2014,
                                              0x2016, 0x203E, 0x2212, 0x301C};
    for (UChar32 c = 0; c <= 0xFFFF; ++c) {
        if (U_IS_SURROGATE(c)) {
            continue;
        }
        const std::optional<std::string> ours = CLCMacOSNative::encodeSJIS(Utf8Of(c));
        const bool oneWay = std::count(glibcOneWay.begin(), glibcOneWay.end(), c) != 0;
        if (oneWay ? ours.has_value() : ours != glibc.encode(Utf8Of(c))) {
            disagreements.add("U+" + Hex(std::string{char(c >> 8), char(c & 0xFF)}));
        }
    }
}

// ----- the codes where the converter alone is not Windows-31J ----------------------------------

TEST(Windows31J, EveryAsciiByteIsItsOwnCharacterBothWays) {
    std::string ascii;
    for (int byte = 0; byte < 0x80; ++byte) {
        ascii.push_back(static_cast<char>(byte));
    }
    EXPECT_EQ(CLCMacOSNative::decodeSJIS(ascii), ascii);
    EXPECT_EQ(CLCMacOSNative::encodeSJIS(ascii), ascii);
    // The three the converter swaps, also next to two-byte characters.
    EXPECT_EQ(CLCMacOSNative::decodeSJIS("\x1a\x82\xa0\x1c\x7f"),
              "\x1a"
              "あ\x1c\x7f");
    EXPECT_EQ(CLCMacOSNative::encodeSJIS("\x7f"
                                         "あ\x1a\x1c"),
              "\x7f\x82\xa0\x1a\x1c");
}

TEST(Windows31J, OneWayCodesAreReadAndTheirCharactersWrittenInTheirOwnForm) {
    const struct {
        const char* bytes;
        const char* text;
        const char* written;
    } cases[] = {
        {"\xed\x40", "纊", "\xfa\x5c"},  // NEC-selected IBM extensions
        {"\xee\xfc", "＂", "\xfa\x57"},
        {"\x87\x90", "≒", "\x81\xe0"},  // NEC row 13, also in JIS X 0208
        {"\x87\x9c", "∪", "\x81\xbe"},
        {"\xfa\x4a", "Ⅰ", "\x87\x54"},  // IBM extensions, also in NEC row 13
        {"\xfa\x58", "㈱", "\x87\x8a"},
        {"\xfa\x5b", "∵", "\x81\xe6"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CLCMacOSNative::decodeSJIS(c.bytes), c.text) << Hex(c.bytes);
        EXPECT_EQ(CLCMacOSNative::encodeSJIS(c.text), c.written) << Hex(c.bytes);
        EXPECT_EQ(CLCMacOSNative::decodeSJIS(c.written), c.text) << Hex(c.bytes);
    }
    EXPECT_EQ(CLCMacOSNative::readSJISFile(Fixture("sjis_one_way_nec_selected.csv")), "黑\r\n");
}

TEST(Windows31J, CharactersWithoutAByteFormAreRefusedNotDropped) {
    for (const char* character : {
             "\u00ad", "\u034f", "\u200b",
             "\u202e", "\u2060", "\ufe00",
             "\ufe0f",
             "\ufeff",  // default-ignorable
             "〜",     "−",      "¥",
             "¢",      "£",      "¬",
             "—",      "‖",      "‾",
             "€",                                 // other Shift-JIS variants
             "\uf86f",                            // written one way by ICU
             "😀",      "\xff",   "\xed\xa0\x80",  // beyond, ill-formed
         }) {
        EXPECT_FALSE(CLCMacOSNative::encodeSJIS(std::string("a") + character + "b").has_value())
            << Hex(character);
    }
    EXPECT_EQ(CLCMacOSNative::encodeSJIS("\\~①㈱髙ｱ～"),
              std::string("\x5c\x7e\x87\x40\x87\x8a\xfb\xfc\xb1\x81\x60"));
}

// ----- files -----------------------------------------------------------------------------------

TEST(Windows31J, DecodesTheBytesThatDifferBetweenShiftJISVariants) {
    // 0x5C and 0x7E stay ASCII, NEC row 13 (①, ㈱), IBM extension (髙), half-width katakana.
    EXPECT_EQ(CLCMacOSNative::readSJISFile(Fixture("sjis_special_bytes.csv")),
              "\\,~,①,㈱,髙,ｱｲｳ,漢字\r\n");
}

TEST(Windows31J, UndecodableFilesReadAsEmpty) {
    for (const char* name :
         {"sjis_undecodable.csv", "sjis_truncated_lead_byte.csv", "does_not_exist.csv"}) {
        EXPECT_EQ(CLCMacOSNative::readSJISFile(Fixture(name)), "") << name;
    }
}

TEST(Windows31J, AReadTellsWhyItGaveNoText) {
    TestTempDir dir;
    CLCMacOSNative::ReadStatus status;
    EXPECT_EQ(CLCMacOSNative::readSJISFile(Fixture("sjis_special_bytes.csv"), status).empty(),
              false);
    EXPECT_EQ(status, CLCMacOSNative::ReadStatus::Read);
    CLCMacOSNative::readSJISFile(Fixture("sjis_undecodable.csv"), status);
    EXPECT_EQ(status, CLCMacOSNative::ReadStatus::NotSJIS);
    CLCMacOSNative::readSJISFile(Fixture("does_not_exist.csv"), status);
    EXPECT_EQ(status, CLCMacOSNative::ReadStatus::Unreadable);
    // A sparse file above the limit is refused by its size, before anything is read.
    const std::string large = dir.write("large.csv", "a");
    fs::resize_file(large, CLCMacOSNative::kMaxReadFileSize + 1);
    EXPECT_EQ(CLCMacOSNative::readSJISFile(large, status), "");
    EXPECT_EQ(status, CLCMacOSNative::ReadStatus::TooLarge);
}

// Every byte alone and every pair of bytes; `alsoFor` adds texts of its own for each first byte.
template <typename AlsoFor>
std::vector<std::string> EveryByteAndBytePair(AlsoFor alsoFor) {
    std::vector<std::string> texts;
    for (int first = 0; first < 256; ++first) {
        texts.emplace_back(1, static_cast<char>(first));
        for (int second = 0; second < 256; ++second) {
            texts.push_back({static_cast<char>(first), static_cast<char>(second)});
        }
        alsoFor(first, texts);
    }
    return texts;
}

TEST(Windows31J, DecodingAgreesWithTheConverterOnTheWholeTextForEveryByteAndBytePair) {
    std::vector<std::string> texts = EveryByteAndBytePair([](int, std::vector<std::string>&) {});
    // Sequences whose pieces are text only when read from the right start.
    texts.insert(texts.end(),
                 {"", "a\x81", "\x81\x40\x81",
                  "\x82\xa0\xb1"
                  "A",
                  "\xb1\x81\x40", "\x81\x40\xed\x40", "x\x87\x40y\r\n", "\x1a\x7f\x1c"});
    Disagreements disagreements;
    for (const std::string& text : texts) {
        if (CLCMacOSNative::decodeSJIS(text) != DecodeByConverter(text)) {
            disagreements.add("bytes " + Hex(text));
        }
    }
}

std::string Repeat(const std::string& piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// Compares long texts without printing them: where they first differ.
::testing::AssertionResult SameText(const std::optional<std::string>& actual,
                                    const std::optional<std::string>& expected) {
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    if (!actual || !expected) {
        return ::testing::AssertionFailure() << (actual ? "decoded" : "refused") << ", expected "
                                             << (expected ? "decoded" : "refused");
    }
    const auto [a, e] =
        std::mismatch(actual->begin(), actual->end(), expected->begin(), expected->end());
    return ::testing::AssertionFailure()
           << "differs at byte " << (a - actual->begin()) << " of " << actual->size()
           << " (expected " << expected->size() << " bytes)";
}

// Files are read and decoded a piece at a time; a piece may end between the lead and the trail
// byte of a character. The trail bytes here (0x5C, 0x40) are ASCII bytes on their own, so a lost
// lead byte would still decode, to the wrong text. Pieces are a power of two of at most 1 MiB.
TEST(Windows31J, FilesDecodeAcrossTheSeamsBetweenReadPieces) {
    constexpr std::size_t kMiB = 1024 * 1024;
    const std::string sjisSo = "\x83\x5c";     // ソ
    const std::string sjisHyo = "\x95\x5c";    // 表
    const std::string sjisSpace = "\x81\x40";  // ideographic space
    const std::string pairs = Repeat(sjisSo + sjisHyo + sjisSpace, kMiB / 6 + 7);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"pairs at even offsets end at every seam", pairs},
        {"pairs at odd offsets straddle every seam", "a" + pairs},
        {"a half-width katakana shifts the pairs", "\xb1" + pairs},
        {"an ASCII run ends just before a straddling pair", Repeat("x", kMiB - 1) + sjisSo + "y"},
        {"a straddling unmapped pair", Repeat("x", kMiB - 1) + "\x85\x40" + "y"},
        {"a straddling one-way pair", "a" + Repeat(sjisSo, kMiB / 2 - 1) + "\xed\x40" + "y"},
        {"a lead byte at the very end", "a" + pairs + "\x83"},
    };
    TestTempDir dir;
    for (const auto& test : cases) {
        const std::optional<std::string> expected = DecodeByConverter(test.bytes);
        const std::string path = dir.write("seams.csv", test.bytes);
        EXPECT_TRUE(SameText(CLCMacOSNative::readSJISFile(path), expected.value_or("")))
            << test.name;
        EXPECT_TRUE(SameText(CLCMacOSNative::decodeSJIS(test.bytes), expected)) << test.name;
    }
    EXPECT_EQ(CLCMacOSNative::decodeSJIS("a" + pairs).value_or("").substr(0, 10), "aソ表\u3000");
}

// ----- noting the character check while decoding ----------------------------------------------

// Every code the decoder can meet is noted as the character check judges its character; an
// ASCII byte also at every place of a word taken eight bytes at a time, alone and beside a line
// end.
TEST(Windows31JKorin, EveryCodeIsNotedAsTheCharacterCheckJudgesIt) {
    const std::vector<std::string> texts =
        EveryByteAndBytePair([](int first, std::vector<std::string>& more) {
            if (first >= 0x80) {
                return;
            }
            for (std::size_t at = 0; at < 8; ++at) {
                std::string word(16, 'a');
                word[at] = static_cast<char>(first);
                more.push_back(word);
                word[at == 7 ? 6 : 7] = '\n';
                more.push_back(word);
            }
        });
    Disagreements disagreements;
    for (const std::string& text : texts) {
        bool allKorin = true;
        const std::optional<std::string> decoded = CLCMacOSNative::decodeSJIS(text, allKorin);
        if (decoded != CLCMacOSNative::decodeSJIS(text)) {
            disagreements.add("bytes " + Hex(text) + ": decoded differently when noting");
        }
        const bool expected = decoded && CLCUtility::IsKorinAvailableString(*decoded);
        if (allKorin != expected) {
            disagreements.add("bytes " + Hex(text) + ": noted " +
                              (allKorin ? "accepted" : "refused"));
        }
    }
}

// The piece reader notes every character it hands over, and the whole-file reader every
// character of its text, also the one whose lead byte ends a piece and whose trail byte begins
// the next (both readers take 256 KiB at a time).
TEST(Windows31JKorin, TheReadersNoteWhetherEveryCharacterIsAccepted) {
    constexpr std::size_t kPiece = 256 * 1024;
    const std::string seam(kPiece - 1, 'x');
    const struct {
        const char* name;
        std::string bytes;
        bool accepted;
    } cases[] = {
        {"ASCII lines with tabs", "a,b\r\nc\td\r\n" + Repeat("0123456789", 3) + "\r\n", true},
        {"kanji and the ideographic space", "\x89\xc8\x96\xda\x81\x40,1\r\n", true},
        {"full-width forms", "\x82\x60\x82\x61\x82\x50\r\n", true},
        {"half-width katakana", "abc\xb6\r\n", false},
        {"a control byte", "abc\x01xyz\r\n", false},
        {"DEL", "ab\x7f\r\n", false},
        {"a user-defined character", "a\xf0\x40\r\n", false},
        {"NEC and IBM extensions in the set", "\x87\x40\xfa\x40\xfa\x55\xed\x40\xfb\xfc", true},
        {"an NEC extension outside the set (No.)", "\x87\x82\r\n", false},
        {"an accepted pair split by the seam", seam + "\x88\x9f\r\n", true},
        {"a refused pair split by the seam", seam + "\xf0\x40\r\n", false},
        {"a refused character after the seam", seam + "\x88\x9f,\xb6\r\n", false},
        {"a refused character before the seam", "\xb6" + seam + "\x88\x9f\r\n", false},
        {"a control byte ending a piece", seam + "\x01\r\n", false},
    };
    TestTempDir dir;
    for (const auto& test : cases) {
        const std::string path = dir.write("noted.csv", test.bytes);
        std::string text;
        CLCMacOSNative::RegularFileReading told;
        told.allKorin = !test.accepted;
        const CLCMacOSNative::PieceReading reading = CLCMacOSNative::readRegularSJISFileInPieces(
            path, CLCMacOSNative::kMaxReadFileSize, told, [&](std::string_view piece) {
                text.append(piece);
                return true;
            });
        ASSERT_EQ(reading, CLCMacOSNative::PieceReading::Complete) << test.name;
        ASSERT_EQ(CLCUtility::IsKorinAvailableString(text), test.accepted) << test.name;
        EXPECT_EQ(told.allKorin, test.accepted) << test.name;

        CLCMacOSNative::ReadStatus status;
        bool wholeAllKorin = !test.accepted;
        EXPECT_EQ(CLCMacOSNative::readSJISFile(path, status, wholeAllKorin), text) << test.name;
        EXPECT_EQ(status, CLCMacOSNative::ReadStatus::Read) << test.name;
        EXPECT_EQ(wholeAllKorin, test.accepted) << test.name;
    }
    CLCMacOSNative::RegularFileReading told;
    told.allKorin = true;
    const std::string missing = (dir.path() / "missing.csv").string();
    EXPECT_EQ(
        CLCMacOSNative::readRegularSJISFileInPieces(missing, CLCMacOSNative::kMaxReadFileSize, told,
                                                    [](std::string_view) { return true; }),
        CLCMacOSNative::PieceReading::NoFile);
    EXPECT_FALSE(told.allKorin);
    // No text, nothing accepted: a missing file, and one that is not Windows-31J after text
    // that is.
    CLCMacOSNative::ReadStatus status;
    for (const std::string& path : {missing, dir.write("broken.csv", "abc\r\n\x82")}) {
        bool allKorin = true;
        EXPECT_EQ(CLCMacOSNative::readSJISFile(path, status, allKorin), "") << path;
        EXPECT_FALSE(allKorin) << path;
    }
}

// A pipe has no size to go by and hands over whatever has been written so far, so the reads end
// at arbitrary places, odd ones included.
TEST(Windows31J, APipeWrittenInSmallOddPiecesReadsAsAWhole) {
    TestTempDir dir;
    const std::string path = (dir.path() / "pipe").string();
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const std::string bytes = "a" + Repeat("\x83\x5c\xb1z\x95\x5c", 20000) + "\r\n";
    const std::optional<std::string> expected = DecodeByConverter(bytes);
    ASSERT_TRUE(expected.has_value());

    std::signal(SIGPIPE, SIG_IGN);  // a reader that gives up early must fail the test, not kill it
    std::thread writer([&] {
        const int fd = ::open(path.c_str(), O_WRONLY);
        for (std::size_t at = 0; fd >= 0 && at < bytes.size(); at += 7) {
            if (::write(fd, bytes.data() + at, std::min<std::size_t>(7, bytes.size() - at)) < 0) {
                break;
            }
        }
        ::close(fd);
    });
    const std::string text = CLCMacOSNative::readSJISFile(path);
    writer.join();
    EXPECT_TRUE(SameText(text, expected));
}

TEST(Windows31J, WriteReplacesContentsAndLosesNothingOnAnUnencodableText) {
    TestTempDir dir;
    const std::string path = dir.write("out.csv", "a much longer earlier content\r\n");

    ASSERT_TRUE(CLCMacOSNative::writeSJISFile(path, "①,髙\r\n", true));
    EXPECT_EQ(ReadBytes(path), "\x87\x40,\xfb\xfc\r\n");

    // Shift-JIS input is checked and written in its canonical form (㈱ read from FA58).
    ASSERT_TRUE(CLCMacOSNative::writeSJISFile(path, "\x87\x8a\x5c\xfa\x58", false));
    EXPECT_EQ(ReadBytes(path), "\x87\x8a\x5c\x87\x8a");

    for (const char* refused : {"〜", "a\u200bb", "\ufeffa"}) {
        EXPECT_FALSE(CLCMacOSNative::writeSJISFile(path, refused, true)) << Hex(refused);
    }
    EXPECT_FALSE(CLCMacOSNative::writeSJISFile(path, "\x85\x40", false));
    EXPECT_EQ(ReadBytes(path), "\x87\x8a\x5c\x87\x8a")
        << "a refused write must leave the file alone";

    const std::string created = (dir.path() / "new.csv").string();
    ASSERT_TRUE(CLCMacOSNative::writeSJISFile(created, "x", true));
    EXPECT_EQ(ReadBytes(created), "x");
    EXPECT_FALSE(
        CLCMacOSNative::writeSJISFile((dir.path() / "missing" / "x.csv").string(), "x", true));
}

TEST(Windows31J, TrimsShiftJISTextInItsOwnEncoding) {
    // 0x8140 is the ideographic space.
    EXPECT_EQ(CLCMacOSNative::characterByTrimming("\x81\x40 \x8a\xbf\x81\x40\r\n", false),
              "\x8a\xbf");
    EXPECT_EQ(CLCMacOSNative::characterByTrimming("\x85\x40", false), "");
    EXPECT_EQ(CLCMacOSNative::characterByTrimming("\u3000漢 ", true), "漢");
}

}  // namespace
