#include "CLCSubjectPatterns.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The eight bytes at `at` as one word, the first byte lowest.
uint64_t LoadWord(const char* at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The byte number of the first hyphen of the word, or 8 without one. Below the first hyphen no
// byte is marked, so the lowest mark is exact.
size_t FirstHyphenInWord(uint64_t word) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHighs = 0x8080808080808080ULL;
    const uint64_t zeroed = word ^ (kOnes * '-');
    const uint64_t marks = (zeroed - kOnes) & ~zeroed & kHighs;
    return marks == 0 ? 8 : static_cast<size_t>(std::countr_zero(marks)) / 8;
}

// The position of the first hyphen of id, or its size without one. Eight bytes at a time: every
// item's ID is split, and the element names before the hyphen are most of it.
size_t FirstHyphen(std::string_view id) {
    const size_t size = id.size();
    if (size < 8) {
        const size_t at = id.find('-');
        return at == std::string_view::npos ? size : at;
    }
    for (size_t at = 0; at + 8 <= size; at += 8) {
        const size_t found = FirstHyphenInWord(LoadWord(id.data() + at));
        if (found != 8) {
            return at + found;
        }
    }
    // The last bytes, in a word that ends at the end (the bytes before were free of hyphens).
    const size_t found = FirstHyphenInWord(LoadWord(id.data() + size - 8));
    return found == 8 ? size : size - 8 + found;
}

// The end of the run of digits from at.
const char* SkipDigits(const char* at, const char* end) {
    while (at != end && IsDigit(*at)) {
        ++at;
    }
    return at;
}
}  // namespace

bool CLCSubjectPatterns::SplitCompanySubjectId(std::string_view id, std::string& code) {
    std::string_view element;
    if (!SplitCompanySubjectId(id, element)) {
        return false;
    }
    code = std::string(element);
    return true;
}

bool CLCSubjectPatterns::SplitCompanySubjectId(std::string_view id, std::string_view& code) {
    // The element name cannot hold a hyphen, so it ends at the first one.
    const size_t hyphen = FirstHyphen(id);
    if (hyphen == id.size() || !IsCompanySubjectSuffix(id.substr(hyphen + 1))) {
        return false;
    }
    code = id.substr(0, hyphen);
    return true;
}

bool CLCSubjectPatterns::IsAmountForm(std::string_view text) {
    size_t integerDigits = 0;
    size_t fractionDigits = 0;
    return IsAmountForm(text, integerDigits, fractionDigits);
}

bool CLCSubjectPatterns::IsAmountForm(std::string_view text, size_t& integerDigits,
                                      size_t& fractionDigits) {
    const char* at = text.data();
    const char* const end = at + text.size();
    if (at != end && (*at == '-' || *at == '+')) {
        ++at;
    }
    const char* const integer = at;
    at = SkipDigits(at, end);
    if (at == integer) {
        return false;
    }
    integerDigits = static_cast<size_t>(at - integer);
    fractionDigits = 0;
    if (at == end) {
        return true;
    }
    if (*at != '.') {
        return false;
    }
    const char* const fraction = at + 1;
    at = SkipDigits(fraction, end);
    fractionDigits = static_cast<size_t>(at - fraction);
    return at != fraction && at == end;
}
