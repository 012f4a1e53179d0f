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

// At least one digit from position, all digits to the end of its run; returns the end.
size_t SkipDigits(std::string_view text, size_t position) {
    while (position < text.size() && IsDigit(text[position])) {
        ++position;
    }
    return position;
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
    // The element name cannot hold a hyphen, so it ends at the first one. Looked for by hand:
    // the IDs are short, and every item's is split.
    size_t hyphen = 0;
    while (hyphen < id.size() && id[hyphen] != '-') {
        ++hyphen;
    }
    if (hyphen == id.size()) {
        return false;
    }
    const std::string_view suffix = id.substr(hyphen + 1);
    if (suffix.empty()) {
        return false;
    }
    for (const char c : suffix) {
        if (!IsSuffixChar(c)) {
            return false;
        }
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
    size_t position = 0;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        position = 1;
    }
    const size_t integerEnd = SkipDigits(text, position);
    if (integerEnd == position) {
        return false;
    }
    integerDigits = integerEnd - position;
    fractionDigits = 0;
    if (integerEnd == text.size()) {
        return true;
    }
    if (text[integerEnd] != '.') {
        return false;
    }
    const size_t fractionEnd = SkipDigits(text, integerEnd + 1);
    fractionDigits = fractionEnd - integerEnd - 1;
    return fractionEnd > integerEnd + 1 && fractionEnd == text.size();
}
