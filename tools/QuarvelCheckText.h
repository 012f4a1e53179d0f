// quarvel-check: the character work of the checker - Windows-31J through the library's strict
// converters, UTF-8 tests, and how a cell's value is shown in a report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

class QuarvelCheckText {
public:
    enum class Encoding { kWindows31j, kUtf8, kUtf8WithBom };

    // Decodes a file's bytes as the library reads them: bytes that decode as Windows-31J are
    // Windows-31J text, whatever else they might also be; only other bytes are tried as UTF-8
    // (a byte-order mark settles it first). False with `error` saying why: the first line that
    // is neither, or the first line of each encoding when lines of both are mixed.
    static bool DecodeFile(std::string_view bytes, std::string& text, Encoding& encoding,
                           std::string& error);

    // Reads a file of at most maxBytes and decodes it as DecodeFile does. A large Windows-31J
    // file is read twice through the library's reader, once to measure its text and once into
    // room of that exact size, so that its bytes and its text (up to three times as large) are
    // never held at once. False with `error` as DecodeFile gives it, or saying that the file cannot
    // be read, is too large or changed while it was read.
    static bool ReadFile(const std::string& path, std::uintmax_t maxBytes, std::string& text,
                         Encoding& encoding, std::string& error);

    // The Windows-31J bytes of a UTF-8 text, only when every character has its own Windows-31J
    // form (the bytes read back give the same text); nullopt otherwise.
    static std::optional<std::string> ToWindows31j(std::string_view utf8);

    // The UTF-8 text of Windows-31J bytes; nullopt when a byte sequence is not Windows-31J.
    static std::optional<std::string> FromWindows31j(std::string_view bytes);

    static bool IsUtf8(std::string_view bytes);
    static bool IsAscii(std::string_view bytes);

    // The first character of a UTF-8 text that has no exact Windows-31J form, as "U+301C 〜";
    // empty when there is none.
    static std::string FirstCharacterWithoutWindows31j(std::string_view utf8);

    // A cell's value for a report line: control characters escaped (\r, \n, \t, \xNN) and
    // anything past `limit` characters cut off with "…".
    static std::string Shown(std::string_view utf8, std::size_t limit = 40);
    // A file or folder name for a report line: escaped as values are, never cut, so that a name
    // can neither break a line nor forge one.
    static std::string ShownName(std::string_view name);
    // The text with & < > " ' written as references, for HTML and XML alike.
    static std::string MarkupEscaped(const std::string& text);

    // The pattern with each "{1}" ... "{9}" replaced by the value of that number (from 1), so that
    // a sentence of either language puts its values where its words want them.
    static std::string Filled(std::string_view pattern, std::initializer_list<std::string> values);

    // The number of characters (code points) of a UTF-8 text.
    static std::size_t CharacterCount(std::string_view utf8);
};
