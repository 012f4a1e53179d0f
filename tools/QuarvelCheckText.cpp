#include "QuarvelCheckText.h"

#include <cstdio>
#include <unordered_set>

#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "CLCMacOSNative.h"

namespace {

std::string CodePointName(UChar32 c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    std::string text = name;
    if (c >= 0x20 && c != 0x7F) {
        icu::UnicodeString one(c);
        std::string utf8;
        one.toUTF8String(utf8);
        text += " " + utf8;
    }
    return text;
}

}  // namespace

std::optional<std::string> QuarvelCheckText::ToWindows31j(std::string_view utf8) {
    // ASCII is the same in both, and most cells are ASCII.
    if (IsAscii(utf8)) {
        return std::string(utf8);
    }
    std::optional<std::string> bytes = CLCMacOSNative::encodeSJIS(utf8);
    // Only a text that reads back unchanged has a form of its own.
    if (!bytes || CLCMacOSNative::decodeSJIS(*bytes) != std::optional<std::string>(utf8)) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> QuarvelCheckText::FromWindows31j(std::string_view bytes) {
    return CLCMacOSNative::decodeSJIS(bytes);
}

bool QuarvelCheckText::IsUtf8(std::string_view bytes) {
    int32_t i = 0;
    const auto length = static_cast<int32_t>(bytes.size());
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(bytes.data(), i, length, c);
        if (c < 0) {
            return false;
        }
    }
    return true;
}

bool QuarvelCheckText::IsAscii(std::string_view bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

std::string QuarvelCheckText::FirstCharacterWithoutWindows31j(std::string_view utf8) {
    // One conversion per distinct character, however long the text.
    std::unordered_set<UChar32> mapped;
    int32_t i = 0;
    const auto length = static_cast<int32_t>(utf8.size());
    while (i < length) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(utf8.data(), i, length, c);
        if (c < 0) {
            return "an invalid UTF-8 byte";
        }
        if (c < 0x80 || mapped.count(c) != 0) {
            continue;
        }
        if (!ToWindows31j(utf8.substr(static_cast<std::size_t>(start),
                                      static_cast<std::size_t>(i - start)))) {
            return CodePointName(c);
        }
        mapped.insert(c);
    }
    return {};
}

std::string QuarvelCheckText::Shown(std::string_view utf8, std::size_t limit) {
    std::string shown;
    std::size_t characters = 0;
    int32_t i = 0;
    const auto length = static_cast<int32_t>(utf8.size());
    while (i < length) {
        if (characters == limit) {
            return shown + "…";
        }
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(utf8.data(), i, length, c);
        ++characters;
        if (c == '\r') {
            shown += "\\r";
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c < 0) {
            // Bytes that are not UTF-8 are shown one by one, as are control characters.
            for (int32_t b = start; b < i; ++b) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02X",
                              static_cast<unsigned char>(utf8[static_cast<std::size_t>(b)]));
                shown += escaped;
            }
        } else {
            shown.append(
                utf8.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        }
    }
    return shown;
}

std::size_t QuarvelCheckText::CharacterCount(std::string_view utf8) {
    std::size_t count = 0;
    for (const char c : utf8) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}
