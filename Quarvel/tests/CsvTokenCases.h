// The one table of CSV cases that every reader of CSV text runs: the library's tokenizer, the
// detail reader, the financial-statement reader and the checker, so that none of them can read
// a file differently from the others. Values are as the library keeps them: trimmed.
#pragma once

#include <cctype>
#include <string>
#include <vector>

namespace csvcases {

using Records = std::vector<std::vector<std::string>>;

struct TokenCase {
    const char* name;
    std::string text;
    Records records;
};

inline const std::vector<TokenCase>& Cases() {
    static const std::vector<TokenCase> cases = {
        {"crlf", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"no final line end", "a,b", {{"a", "b"}}},
        {"lone cr and lf", "a\rb\nc", {{"a"}, {"b"}, {"c"}}},
        {"doubled quotes kept", "\"a\"\"b\",c\r\n", {{"a\"\"b", "c"}}},
        {"comma and line end inside quotes", "\"x,\r\ny\",z\n", {{"x,\r\ny", "z"}}},
        {"quote inside a field is a character", "a\"b,c\n", {{"a\"b", "c"}}},
        // The quote two bytes before a line feed closes the field; the byte after it still
        // belongs to the field.
        {"text after a closing quote joins the field",
         "1,\"ab\"c\n\"d\"e\n2,f\n",
         {{"1", "abc"}, {"de"}, {"2", "f"}}},
        {"closing quote, space and lf", "\"x\" \ny,z\n", {{"x"}, {"y", "z"}}},
        // Before CR LF the byte after the next is CR: the quote is text and the field runs on.
        {"closing quote, space and cr lf", "\"x\" \r\ny\n", {{"x\" \r\ny"}}},
        {"closing quote before text keeps the field open", "\"ab\"x,y\nz", {{"ab\"x,y\nz"}}},
        {"quote not closing is text", "\"a\"b\"c\n", {{"a\"bc"}}},
        {"unterminated quote runs to the end", "\"ab\ncd", {{"ab\ncd"}}},
        {"fields trimmed",
         " a ,\xE3\x80\x80"
         "b\xE3\x80\x80\n",
         {{"a", "b"}}},
        {"tab is not trimmed", "\ta\t,b\n", {{"\ta\t", "b"}}},
        {"quoted empty and blank fields", "\"\",\" \"\n", {{"", ""}}},
        {"nul is a character", std::string("a\0b,c\n", 6), {{std::string("a\0b", 3), "c"}}},
        {"trailing comma", "a,\n", {{"a", ""}}},
        {"empty lines are records", "a\n\nb", {{"a"}, {""}, {"b"}}},
        {"end right after a line end", "a\n", {{"a"}}},
        {"empty quoted field at the end", "a\n\"\"", {{"a"}}},
        {"lone quote at the end", "a\n\"", {{"a"}}},
        {"empty text", "", {}},
    };
    return cases;
}

inline std::string TestName(const TokenCase& c) {
    std::string name = c.name;
    for (char& ch : name) {
        ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return name;
}

}  // namespace csvcases
