#pragma once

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
    static bool IsCompanySubjectSuffix(std::string_view suffix);

    // "^[\-+]?\d+(\.\d+)?$": the form of an amount.
    static bool IsAmountForm(std::string_view text);
    // The same, telling on a match how many digits stand before and after the point.
    static bool IsAmountForm(std::string_view text, size_t& integerDigits, size_t& fractionDigits);

    static constexpr const char* kCodePattern = "^([^\\-]+)?-[0-9a-zA-Z\\-]+$";
    static constexpr const char* kNumberPattern = "^[\\-+]?\\d+(\\.\\d+)?$";
};
