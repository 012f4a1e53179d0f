#pragma once

#include <array>
#include <string>
#include <string_view>

// The two text forms the subject checks test on every item row, matched by hand: they run once
// or twice per line, and a general regular-expression engine costs more than the rest of a
// line's checks together. Each function matches exactly what its pattern matches (the tests
// compare them with the patterns).
class CLCSubjectPatterns {
public:
    // "^([^\-]+)?-[0-9a-zA-Z\-]+$": a company subject ID is a standard element name, a hyphen
    // and a suffix of ASCII letters, digits and hyphens. On a match, code becomes the element
    // name (empty when the ID begins with the hyphen).
    static bool SplitCompanySubjectId(std::string_view id, std::string& code);
    // The same, viewing the element name in id.
    static bool SplitCompanySubjectId(std::string_view id, std::string_view& code);
    // Whether the text after the hyphen of a company subject ID is a suffix it may have.
    // Inline: completion tests every company subject's suffix.
    static bool IsCompanySubjectSuffix(std::string_view suffix) {
        if (suffix.empty()) {
            return false;
        }
        for (const char c : suffix) {
            if (!kSuffixChars[static_cast<unsigned char>(c)]) {
                return false;
            }
        }
        return true;
    }

    // "^[\-+]?\d+(\.\d+)?$": the form of an amount.
    static bool IsAmountForm(std::string_view text);
    // The same, telling on a match how many digits stand before and after the point.
    static bool IsAmountForm(std::string_view text, size_t& integerDigits, size_t& fractionDigits);

    static constexpr const char* kCodePattern = "^([^\\-]+)?-[0-9a-zA-Z\\-]+$";
    static constexpr const char* kNumberPattern = "^[\\-+]?\\d+(\\.\\d+)?$";

private:
    // By byte: the characters of a company subject ID's suffix.
    static constexpr std::array<bool, 256> kSuffixChars = [] {
        std::array<bool, 256> chars{};
        for (int c = 0; c < 256; ++c) {
            chars[c] = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       c == '-';
        }
        return chars;
    }();
};
