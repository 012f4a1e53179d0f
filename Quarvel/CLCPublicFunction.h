#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Convenience operations over CLCMacOSNative.
class CLCPublicFunction {
public:
    static constexpr int kResourceXbrlV30 = 1001;

    static std::string Now(const std::string& datePattern, const std::string& timePattern);
    static std::string StringTrim(const std::string& text);
    // StringTrim without the copy: the part of the text that StringTrim keeps.
    static std::string_view StringTrimView(std::string_view text) {
        // Most texts have nothing to trim: no trimmed character begins or ends them.
        static const TrimmedEnds& ends = TrimmedCharacterEnds();
        if (text.empty() || (!ends.begin[static_cast<unsigned char>(text.front())] &&
                             !ends.end[static_cast<unsigned char>(text.back())])) {
            return text;
        }
        return StringTrimEnds(text);
    }
    // Empty for a null text.
    static std::string CharacterTrim(const char* text, bool isUtf8);
    static std::string CharacterTrim(const std::string& text, bool isUtf8);

    // The trimmed value of key in [section] of the Windows-31J INI file folder/fileName;
    // section and key match without regard to ASCII case; empty when not found. A file is read
    // again only once it has changed (its identity, size or modification time).
    static std::string GetInifileString(const std::string& folder, const std::string& fileName,
                                        const std::string& section, const std::string& key);

    // bundle/Xbrl, followed by /subFolder when it is not empty.
    static std::string GetBundlePath(const std::string& subFolder);
    // bundle/Xbrl/V3.0 for 1001, else bundle/Xbrl.
    static std::string GetBundlePath(int resourceId);
    // bundle/Xbrl/V3.0/CLCAccountBookCheckDefinition2.xml for 1001, else empty.
    static std::string LoadResoucePath(int resourceId);

    // The leading decimal number of a text as atoi reads it (white space, an optional sign,
    // digits; 0 without digits), held to the int range instead of overflowing. Inline for one
    // or two plain digits: the layer of every item row is read so.
    static int DecimalPrefix(std::string_view text) {
        const auto digit = [&text](size_t at) {
            return static_cast<unsigned>(static_cast<unsigned char>(text[at]) - '0');
        };
        if (text.size() == 1 && digit(0) <= 9) {
            return static_cast<int>(digit(0));
        }
        if (text.size() == 2 && digit(0) <= 9 && digit(1) <= 9) {
            return static_cast<int>(digit(0) * 10 + digit(1));
        }
        return DecimalPrefixOfAny(text);
    }
    // A numeric attribute of a definition file: an optional sign and decimal digits and nothing
    // else, within [min, max]; the empty text of an absent attribute reads as 0 when 0 is in the
    // range. None for anything else, so a value out of range is refused instead of wrapping.
    static std::optional<int64_t> ParseDecimal(std::string_view text, int64_t min, int64_t max);

private:
    // The bytes that begin, and those that end, a trimmed character in UTF-8.
    struct TrimmedEnds {
        std::array<bool, 256> begin{};
        std::array<bool, 256> end{};
    };
    // Taken once from the trimmed set itself.
    static const TrimmedEnds& TrimmedCharacterEnds();
    // StringTrimView of a text that may begin or end with a trimmed character.
    static std::string_view StringTrimEnds(std::string_view text);
    // DecimalPrefix of any text.
    static int DecimalPrefixOfAny(std::string_view text);
};
