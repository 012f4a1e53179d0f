#include "QuarvelCheckText.h"

#include <cstdio>
#include <memory>
#include <unordered_set>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// A converter that stops at the first byte sequence or character it cannot map, instead of
// putting a substitute in its place.
Converter OpenStrictWindows31j() {
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open("windows-31j", &status));
    if (U_FAILURE(status)) {
        return nullptr;
    }
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
    return U_SUCCESS(status) ? std::move(converter) : nullptr;
}

std::optional<icu::UnicodeString> DecodeStrict(std::string_view bytes) {
    Converter converter = OpenStrictWindows31j();
    if (!converter) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text;
    const auto capacity = static_cast<int32_t>(bytes.size() + 1);
    UChar* buffer = text.getBuffer(capacity);
    const int32_t length = ucnv_toUChars(converter.get(), buffer, capacity, bytes.data(),
                                         static_cast<int32_t>(bytes.size()), &status);
    text.releaseBuffer(U_SUCCESS(status) ? length : 0);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> EncodeStrict(const icu::UnicodeString& text) {
    Converter converter = OpenStrictWindows31j();
    if (!converter) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::string bytes(static_cast<std::size_t>(text.length()) * 2 + 1, '\0');
    const int32_t length =
        ucnv_fromUChars(converter.get(), bytes.data(), static_cast<int32_t>(bytes.size()),
                        text.getBuffer(), text.length(), &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    bytes.resize(static_cast<std::size_t>(length));
    return bytes;
}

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
    if (!IsUtf8(utf8)) {
        return std::nullopt;
    }
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    std::optional<std::string> bytes = EncodeStrict(text);
    // A fallback mapping (two characters to one byte pair) is not a form of its own: only a text
    // that reads back unchanged counts.
    if (!bytes) {
        return std::nullopt;
    }
    const std::optional<icu::UnicodeString> back = DecodeStrict(*bytes);
    if (!back || *back != text) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> QuarvelCheckText::FromWindows31j(std::string_view bytes) {
    std::optional<icu::UnicodeString> text = DecodeStrict(bytes);
    if (!text) {
        return std::nullopt;
    }
    std::string utf8;
    text->toUTF8String(utf8);
    return utf8;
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
