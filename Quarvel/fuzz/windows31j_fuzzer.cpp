// Fuzzes the Windows-31J conversions with two properties, the input taken both as Windows-31J
// bytes and as UTF-8: a decoded text is written in one canonical form that reads back as the same
// text and is written again unchanged; a written text reads back as exactly the text given. The
// decoder that notes the character check also decodes the same text and judges it as the check.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "CLCMacOSNative.h"
#include "CLCUtility.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    bool allKorin = false;
    const std::optional<std::string> noted = CLCMacOSNative::decodeSJIS(input, allKorin);
    if (noted != CLCMacOSNative::decodeSJIS(input) ||
        allKorin != (noted && CLCUtility::IsKorinAvailableString(*noted))) {
        std::abort();
    }
    if (const std::optional<std::string> text = CLCMacOSNative::decodeSJIS(input)) {
        const std::optional<std::string> canonical = CLCMacOSNative::encodeSJIS(*text);
        if (!canonical || CLCMacOSNative::decodeSJIS(*canonical) != text ||
            CLCMacOSNative::encodeSJIS(*CLCMacOSNative::decodeSJIS(*canonical)) != canonical) {
            std::abort();
        }
    }
    if (const std::optional<std::string> bytes = CLCMacOSNative::encodeSJIS(input)) {
        if (CLCMacOSNative::decodeSJIS(*bytes) != std::optional<std::string>(input)) {
            std::abort();
        }
    }
    return 0;
}
