#pragma once

#include <memory>
#include <regex>
#include <string>
#include <vector>

// A regular expression, ECMAScript grammar; matching is a search anywhere in the text.
class CLCRegex {
public:
    explicit CLCRegex(const std::string& pattern);

    // Throws std::regex_error for an invalid pattern (the library's call frame turns that
    // into an unexpected error).
    static std::unique_ptr<CLCRegex> builder(const std::string& pattern);

    bool rgx(const std::string& text) const;
    // On a match appends the whole match and then every capture group ("" when it did not
    // take part) to groups.
    bool rgx(const std::string& text, std::vector<std::string>& groups) const;

private:
    std::regex m_regex;
};
