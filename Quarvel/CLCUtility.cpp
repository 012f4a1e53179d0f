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

// The scan takes the characters of these ranges without a look-up.
constexpr char16_t kCommonKanjiFirst = 0x5000;  // UTF-8 lead byte E5
constexpr char16_t kCommonKanjiLast = 0x9FFF;   // UTF-8 lead byte E9
static_assert(KorinRangesCover(0x0020, 0x007E) &&
              KorinRangesCover(kCommonKanjiFirst, kCommonKanjiLast));

// Whether the text begins with a character of kCommonKanjiFirst-kCommonKanjiLast: a lead byte
// E5-E9 and two continuation bytes.
bool IsCommonKanji(const uint8_t* text, std::size_t length) {
    return length >= 3 && static_cast<uint8_t>(text[0] - 0xE5) <= 0xE9 - 0xE5 &&
           (text[1] & 0xC0) == 0x80 && (text[2] & 0xC0) == 0x80;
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
    if (text.empty()) {
        return true;
    }
    // Read in place: ill-formed UTF-8 (U+FFFD in UTF-16) and characters beyond the Basic
    // Multilingual Plane (surrogates in UTF-16) are outside every range.
    const std::bitset<0x10000>& available = KorinAvailableCodeUnits();
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const std::size_t length = text.size();
    std::size_t i = 0;
    while (i < length) {
        // Eight bytes at a time over the printable ASCII, the most common run: words are
        // skipped up to the first other byte (line ends, control bytes, other characters),
        // which goes one character at a time. The first such byte of a word is found exactly.
        if constexpr (std::endian::native == std::endian::little) {
            constexpr uint64_t kOnes = 0x0101010101010101u;
            constexpr uint64_t kHigh = 0x8080808080808080u;
            while (length - i >= 8) {
                uint64_t eight;
                std::memcpy(&eight, bytes + i, sizeof eight);
                const uint64_t belowSpace = (eight - 0x20 * kOnes) & ~eight;
                const uint64_t delOrAbove = eight + kOnes;  // 7F and up (FF: its own high bit)
                const uint64_t other = (belowSpace | delOrAbove | eight) & kHigh;
                if (other != 0) {
                    i += static_cast<std::size_t>(std::countr_zero(other)) / 8;
                    break;
                }
                i += sizeof eight;
            }
            if (i == length) {
                break;
            }
        }
        if (bytes[i] < 0x80) {  // most bytes: a character of its own
            if (!available[bytes[i++]]) {
                return false;
            }
            continue;
        }
        // kCommonKanjiFirst-kCommonKanjiLast (lead bytes E5-E9) are all available; they come
        // in runs.
        if (IsCommonKanji(bytes + i, length - i)) {
            do {
                i += 3;
            } while (IsCommonKanji(bytes + i, length - i));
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
