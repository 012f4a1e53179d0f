/*
 * Compiles a pattern once at construction and reuses it for each search, with or without copying
 * out the captures.
 */
#include "CLCRegex.h"

CLCRegex::CLCRegex(const std::string& pattern) : m_regex(pattern, std::regex::ECMAScript) {}

std::unique_ptr<CLCRegex> CLCRegex::builder(const std::string& pattern) {
    return std::make_unique<CLCRegex>(pattern);
}

bool CLCRegex::rgx(const std::string& text) const {
    return std::regex_search(text, m_regex);
}

bool CLCRegex::rgx(const std::string& text, std::vector<std::string>& groups) const {
    std::smatch match;
    if (!std::regex_search(text, match, m_regex)) {
        return false;
    }
    // Unmatched groups keep their slot: "(a)|(b)" on "b" appends "b", "" and "b".
    for (const auto& group : match) {
        groups.push_back(group.matched ? group.str() : std::string());
    }
    return true;
}
