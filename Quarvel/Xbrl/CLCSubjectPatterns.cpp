#include "CLCSubjectPatterns.h"

#include <array>

namespace {
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// By byte: the characters of a company subject ID's suffix (every item row's ID is tested).
constexpr std::array<bool, 256> kSuffixChars = [] {
    std::array<bool, 256> chars{};
    for (int c = 0; c < 256; ++c) {
        chars[c] =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    }
    return chars;
}();

bool IsSuffixChar(char c) {
    return kSuffixChars[static_cast<unsigned char>(c)];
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
    // The element name cannot hold a hyphen, so it ends at the first one. Walked by hand: the
    // IDs are short, and every item's is split.
    const char* const begin = id.data();
    const char* const end = begin + id.size();
    const char* hyphen = begin;
    while (hyphen != end && *hyphen != '-') {
        ++hyphen;
    }
    if (hyphen == end || hyphen + 1 == end) {
        return false;
    }
    for (const char* c = hyphen + 1; c != end; ++c) {
        if (!IsSuffixChar(*c)) {
            return false;
        }
    }
    code = std::string_view(begin, static_cast<size_t>(hyphen - begin));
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
