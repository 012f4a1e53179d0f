#include "CLCUtility.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "CLCErrorInfo.h"
#include "CLCLog.h"
#include "CLCWideScans.h"

std::vector<std::string> g_mlErrors;
int64_t g_nRecordCount = 0;

namespace {

constexpr std::size_t kMaxDetailBytes = 2097152;
constexpr std::size_t kMaxDetailEntries = 100000;
constexpr const char* kLimitEntry = "0000-00000-HCL9920E";
constexpr const char* kExceptionEntry = "0000-00000-HCL9560E";

struct CodeUnitRange {
    char16_t first;
    char16_t last;
};

// The characters the filing service accepts, as inclusive UTF-16 code unit ranges. Surrogates
// are outside every range, so nothing beyond the Basic Multilingual Plane passes.
constexpr CodeUnitRange kKorinRanges[] = {
    {0x0009, 0x000A}, {0x000D, 0x000D}, {0x0020, 0x007E}, {0x00A0, 0x00FF}, {0x0370, 0x04FF},
    {0x2000, 0x206F}, {0x2150, 0x22FF}, {0x2460, 0x257F}, {0x25A0, 0x25FF}, {0x3000, 0x30FF},
    {0x3200, 0x33FF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}, {0xFF00, 0xFF65}, {0xFFA0, 0xFFEF},
};

constexpr bool KorinRangesCover(char16_t first, char16_t last) {
    for (const CodeUnitRange& range : kKorinRanges) {
        if (range.first <= first && last <= range.last) {
            return true;
        }
    }
    return false;
}

// The scan takes printable ASCII and the characters of these ranges without a look-up, 32
// bytes at a time.
constexpr char16_t kCommonKanjiFirst = 0x5000;  // UTF-8 lead byte E5
constexpr char16_t kCommonKanjiLast = 0x9FFF;   // UTF-8 lead byte E9
static_assert(KorinRangesCover(0x0020, 0x007E) &&
              KorinRangesCover(kCommonKanjiFirst, kCommonKanjiLast));

constexpr std::size_t kBlockBytes = 32;

// One bit per byte of a block: the printable ASCII bytes, the lead bytes E5-E9 and the
// continuation bytes 80-BF. Tabs and line ends go one at a time.
struct BlockClasses {
    uint64_t single;
    uint64_t lead;
    uint64_t continuation;
};

#if defined(QUARVEL_SSE2_SCANS)
[[gnu::always_inline]] inline BlockClasses ClassifyHalf(const uint8_t* half) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(half));
    const auto bytes = [](int value) { return _mm_set1_epi8(static_cast<char>(value)); };
    // Signed compares after a shift of the byte values: 20-7E become 21-7F, the only ones
    // above 20; E5-E9 become 80-84, the only ones below 85; 80-BF are the only bytes below C0.
    const __m128i printable = _mm_cmpgt_epi8(_mm_add_epi8(b, bytes(0x01)), bytes(0x20));
    const __m128i lead = _mm_cmplt_epi8(_mm_sub_epi8(b, bytes(0x65)), bytes(0x85));
    const __m128i continuation = _mm_cmplt_epi8(b, bytes(0xC0));
    return {static_cast<uint64_t>(_mm_movemask_epi8(printable)),
            static_cast<uint64_t>(_mm_movemask_epi8(lead)),
            static_cast<uint64_t>(_mm_movemask_epi8(continuation))};
}

[[gnu::always_inline]] inline BlockClasses ClassifyBlock(const uint8_t* block) {
    const BlockClasses low = ClassifyHalf(block);
    const BlockClasses high = ClassifyHalf(block + kBlockBytes / 2);
    constexpr int kShift = kBlockBytes / 2;
    return {low.single | (high.single << kShift), low.lead | (high.lead << kShift),
            low.continuation | (high.continuation << kShift)};
}
#else
BlockClasses ClassifyBlock(const uint8_t* block) {
    BlockClasses classes{0, 0, 0};
    for (std::size_t k = 0; k < kBlockBytes; ++k) {
        const uint8_t b = block[k];
        classes.single |= uint64_t{b >= 0x20 && b <= 0x7E} << k;
        classes.lead |= uint64_t{b >= 0xE5 && b <= 0xE9} << k;
        classes.continuation |= uint64_t{b >= 0x80 && b <= 0xBF} << k;
    }
    return classes;
}
#endif

// How many bytes at the start of the block are whole common characters: every lead byte
// followed by exactly two continuation bytes, every continuation byte after such a lead.
[[gnu::always_inline]] inline std::size_t CommonCharacterBytes(const uint8_t* block) {
    const BlockClasses c = ClassifyBlock(block);
    const uint64_t expected = (c.lead << 1) | (c.lead << 2);
    const uint64_t off = ~(c.single | c.lead | c.continuation) | (c.continuation ^ expected);
    // The bits past the block are set in off.
    const auto end = static_cast<unsigned>(std::countr_zero(off));
    // A lead in the last two bytes taken has a continuation byte at or past the end.
    const uint64_t cutLeads = c.lead & ((uint64_t{3} << end) >> 2);
    return cutLeads != 0 ? static_cast<unsigned>(std::countr_zero(cutLeads)) : end;
}

// The same for the last bytes of a text, padded with spaces to a block.
std::size_t CommonCharacterBytesOfTail(const uint8_t* tail, std::size_t length) {
    uint8_t block[kBlockBytes];
    std::memset(block, ' ', sizeof block);
    std::memcpy(block, tail, length);
    return std::min(CommonCharacterBytes(block), length);
}

// The same ranges as one bit per code unit, for scanning whole files.
const std::bitset<0x10000>& KorinAvailableCodeUnits() {
    static const std::bitset<0x10000> units = [] {
        std::bitset<0x10000> bits;
        for (const CodeUnitRange& range : kKorinRanges) {
            for (uint32_t c = range.first; c <= range.last; ++c) {
                bits.set(c);
            }
        }
        return bits;
    }();
    return units;
}

}  // namespace

void CLCUtility::AddCsvErrorInfo(const std::string& lineNo, const std::string& columnNo,
                                 const std::string& errorCode) {
    try {
        CLCErrorInfo info;
        info.SetInfo(lineNo.c_str(), columnNo.c_str(), errorCode.c_str());
        g_mlErrors.push_back(info.GetErrorInfo());
    } catch (...) {
        AddOtherExceptionErrorInfo();
        CLCLog::OutputLog("CLCUtility", __LINE__, "CLCUtility::AddCsvErrorInfo",
                          "予期せぬ例外がが発生しました。");
    }
}

void CLCUtility::AddCsvErrorInfo(int64_t lineNo, const std::string& columnNo,
                                 const std::string& errorCode) {
    try {
        AddCsvErrorInfo(std::to_string(lineNo), columnNo, errorCode);
    } catch (...) {
        AddOtherExceptionErrorInfo();
    }
}

void CLCUtility::AddCsvErrorInfo(int64_t lineNo, int64_t columnNo, const std::string& errorCode) {
    try {
        AddCsvErrorInfo(std::to_string(lineNo), std::to_string(columnNo), errorCode);
    } catch (...) {
        AddOtherExceptionErrorInfo();
    }
}

void CLCUtility::AddParamErrorInfoDefinition(int64_t paramNo, const std::string& errorCode) {
    try {
        AddCsvErrorInfo("9999", std::to_string(paramNo), errorCode);
    } catch (...) {
        AddOtherExceptionErrorInfo();
    }
}

void CLCUtility::AddParamErrorInfoDefinition(const std::string& errorCode) {
    try {
        AddCsvErrorInfo("0000", "00000", errorCode);
    } catch (...) {
        AddOtherExceptionErrorInfo();
    }
}

void CLCUtility::AddOtherExceptionErrorInfo() {
    g_mlErrors.clear();
    try {
        g_mlErrors.emplace_back(kExceptionEntry);
    } catch (...) {
        // Out of memory with an empty list: nothing more can be recorded.
    }
}

void CLCUtility::ClearErrorInfo() {
    g_mlErrors.clear();
}

std::string CLCUtility::GetError() {
    std::sort(g_mlErrors.begin(), g_mlErrors.end());
    g_mlErrors.erase(std::unique(g_mlErrors.begin(), g_mlErrors.end()), g_mlErrors.end());

    std::string detail;
    for (std::size_t i = 0; i < g_mlErrors.size(); ++i) {
        const std::string& entry = g_mlErrors[i];
        if (detail.size() + entry.size() > kMaxDetailBytes || i >= kMaxDetailEntries) {
            // Cut at a whole entry; the text keeps the comma after the last entry kept.
            detail += kLimitEntry;
            return detail;
        }
        detail += entry;
        detail += ',';
    }
    if (!detail.empty()) {
        detail.pop_back();
    }
    return detail;
}

bool CLCUtility::IsKorinAvailableString(const char* text) {
    if (text == nullptr || *text == '\0') {
        return true;
    }
    return IsKorinAvailableString(std::string_view(text));
}

bool CLCUtility::IsKorinAvailableString(std::string_view text) {
    // Read in place: ill-formed UTF-8 (U+FFFD in UTF-16) and characters beyond the Basic
    // Multilingual Plane (surrogates in UTF-16) are outside every range.
    const std::bitset<0x10000>& available = KorinAvailableCodeUnits();
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const std::size_t length = text.size();
    std::size_t i = 0;
    while (i < length) {
        // Runs of common characters go a block at a time; any other character goes alone.
        const std::size_t left = length - i;
        const std::size_t common = left >= kBlockBytes
                                       ? CommonCharacterBytes(bytes + i)
                                       : CommonCharacterBytesOfTail(bytes + i, left);
        if (common != 0) {
            i += common;
            continue;
        }
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0 || c > 0xFFFF || !available[static_cast<std::size_t>(c)]) {
            return false;
        }
    }
    return true;
}

bool CLCUtility::IsZenkakuChar(char16_t c) {
    return c > 0x007F;
}

bool CLCUtility::IsAlphabetChar(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool CLCUtility::IsNumber(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool CLCUtility::IsUnderScore(char16_t c) {
    return c == u'_';
}

bool CLCUtility::IsHyphen(char16_t c) {
    return c == u'-';
}

bool CLCUtility::IsNumber(char c, bool allowZero) {
    return c <= '9' && c >= (allowZero ? '0' : '1');
}
