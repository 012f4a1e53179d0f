#pragma once

#include <string>

// Convenience operations over CLCMacOSNative.
class CLCPublicFunction {
public:
    static constexpr int kResourceXbrlV30 = 1001;

    static std::string Now(const std::string& datePattern, const std::string& timePattern);
    static std::string StringTrim(const std::string& text);
    // Empty for a null text.
    static std::string CharacterTrim(const char* text, bool isUtf8);
    static std::string CharacterTrim(const std::string& text, bool isUtf8);

    // The trimmed value of key in [section] of the Windows-31J INI file folder/fileName;
    // section and key match without regard to ASCII case; empty when not found.
    static std::string GetInifileString(const std::string& folder, const std::string& fileName,
                                        const std::string& section, const std::string& key);

    // bundle/Xbrl, followed by /subFolder when it is not empty.
    static std::string GetBundlePath(const std::string& subFolder);
    // bundle/Xbrl/V3.0 for 1001, else bundle/Xbrl.
    static std::string GetBundlePath(int resourceId);
    // bundle/Xbrl/V3.0/CLCAccountBookCheckDefinition2.xml for 1001, else empty.
    static std::string LoadResoucePath(int resourceId);
};
