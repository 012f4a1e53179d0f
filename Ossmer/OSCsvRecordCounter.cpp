/*
 * Counts CSV records in two steps: the bytes are decoded strictly to UTF-16 with ICU, then a
 * single scan of the text follows quotes and line ends. A decoding failure ends the count without
 * a value; the scan gives a number for whatever text it gets.
 */
#include "OSCsvRecordCounter.h"

#include <memory>

#include <unicode/ucnv.h>

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// Strict decoding: any byte sequence without a mapping stops the conversion.
std::optional<std::u16string> decodeWindows31J(const std::string& bytes) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open("windows-31j", &status));
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    // ICU's default callback would put a substitute character in place of bad bytes and report
    // success.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
    ucnv_setFallback(converter.get(), false);
    // This encoding yields at most one UTF-16 unit per byte; the extra unit leaves room for ICU's
    // terminator.
    std::u16string text(bytes.size() + 1, u'\0');
    const int32_t length =
        ucnv_toUChars(converter.get(), text.data(), static_cast<int32_t>(text.size()), bytes.data(),
                      static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    text.resize(static_cast<size_t>(length));
    return text;
}

}  // namespace

std::optional<uint64_t> OSCsvRecordCounter::countWindows31J(const std::string& bytes) {
    const auto text = decodeWindows31J(bytes);
    if (!text) {
        return std::nullopt;
    }
    return countRecords(*text);
}

uint64_t OSCsvRecordCounter::countRecords(const std::u16string& text) {
    uint64_t records = 0;
    bool inQuotes = false;
    bool lineHasContent = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'"') {
            // A doubled quote toggles twice and leaves the state as it was, so "a""b" stays one
            // quoted field.
            inQuotes = !inQuotes;
            lineHasContent = true;
        } else if (!inQuotes && (c == u'\n' || c == u'\r')) {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i;
            }
            records += lineHasContent ? 1 : 0;
            lineHasContent = false;
        } else {
            lineHasContent = true;
        }
    }
    // The last record may lack a line end: "a\nb" gives 1 in the loop and 1 here.
    return records + (lineHasContent ? 1 : 0);
}
