/*
 * Converts file paths to and from two text forms. The URL form goes through GLib and escapes what
 * a URI must escape; the path text form keeps valid UTF-8 readable and escapes just "|", bytes
 * that are not valid UTF-8, and a "%" that would read as an escape. Text in one form should go
 * back through its own decoder, as the two treat malformed escapes differently.
 */
#include "CLFileUrl.h"

#include <glib.h>

#include <filesystem>
#include <memory>

namespace {

struct GFreeDeleter {
    void operator()(char* text) const { g_free(text); }
};
using GText = std::unique_ptr<char, GFreeDeleter>;

void removeEvery(std::string& text, const std::string& part) {
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) {
        text.erase(at, part.size());
    }
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// c must be a hex digit. Setting bit 0x20 lowers a letter, so 'F' becomes 'f' and gives 15.
int hexValue(char c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

void appendEscaped(std::string& text, unsigned char byte) {
    static const char digits[] = "0123456789ABCDEF";
    text += '%';
    text += digits[byte >> 4];
    text += digits[byte & 0x0F];
}

bool startsAnEscape(const std::string& text, size_t at) {
    return text[at] == '%' && at + 2 < text.size() && isHexDigit(text[at + 1]) &&
           isHexDigit(text[at + 2]);
}

}  // namespace

std::string CLFileUrlFromPath(const std::string& path) {
    std::error_code ec;
    // g_filename_to_uri accepts absolute paths only, so a relative one is completed first.
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    const std::string full = ec ? path : absolute.string();
    GText uri(g_filename_to_uri(full.c_str(), nullptr, nullptr));
    return uri ? std::string(uri.get()) : "file://" + full;
}

std::string CLPathFromUrlText(const std::string& urlText) {
    std::string text = urlText;
    removeEvery(text, "file://");
    // Gives null for a malformed escape, and the caller then gets an empty path.
    GText decoded(g_uri_unescape_string(text.c_str(), nullptr));
    return decoded ? std::string(decoded.get()) : std::string();
}

std::string CLPathTextFromPath(const std::string& path) {
    std::string text;
    text.reserve(path.size());
    // "a%41|b" becomes "a%2541%7Cb": the "%" is escaped because "%41" would otherwise decode to
    // "A". A "%" not followed by two hex digits stays, as in "100%".
    size_t at = 0;
    while (at < path.size()) {
        const char* end = nullptr;
        // The longest valid UTF-8 run from here is kept as it is, but for "|" and "%XX".
        g_utf8_validate(path.data() + at, static_cast<gssize>(path.size() - at), &end);
        const size_t valid = static_cast<size_t>(end - (path.data() + at));
        for (size_t i = at; i < at + valid; ++i) {
            if (path[i] == '|' || startsAnEscape(path, i))
                appendEscaped(text, static_cast<unsigned char>(path[i]));
            else
                text += path[i];
        }
        at += valid;
        if (at < path.size())
            appendEscaped(text, static_cast<unsigned char>(path[at++]));
    }
    return text;
}

std::string CLPathFromPathText(const std::string& text) {
    std::string path;
    path.reserve(text.size());
    // One pass, and decoded bytes are not looked at again: "%2541" gives "%41", not "A".
    for (size_t at = 0; at < text.size(); ++at) {
        if (startsAnEscape(text, at)) {
            path += static_cast<char>(hexValue(text[at + 1]) * 16 + hexValue(text[at + 2]));
            at += 2;
        } else {
            path += text[at];
        }
    }
    return path;
}
