#include "CLCPublicFunction.h"

#include "CLCMacOSNative.h"

std::string CLCPublicFunction::Now(const std::string& datePattern, const std::string& timePattern) {
    return CLCMacOSNative::dateTimeNow(datePattern, timePattern);
}

std::string CLCPublicFunction::StringTrim(const std::string& text) {
    return CLCMacOSNative::stringByTrimming(text);
}

std::string CLCPublicFunction::CharacterTrim(const char* text, bool isUtf8) {
    return text == nullptr ? std::string() : CharacterTrim(std::string(text), isUtf8);
}

std::string CLCPublicFunction::CharacterTrim(const std::string& text, bool isUtf8) {
    return CLCMacOSNative::characterByTrimming(text, isUtf8);
}

std::string CLCPublicFunction::GetInifileString(const std::string&, const std::string&,
                                                const std::string&, const std::string&) {
    return {};
}

std::string CLCPublicFunction::GetBundlePath(const std::string& subFolder) {
    // Without a bundle there is no resource path; a bare relative "Xbrl" would name a folder
    // under whatever the current directory happens to be.
    if (CLCMacOSNative::getBundlePath().empty()) {
        return {};
    }
    std::string path = CLCMacOSNative::appendFilePath(CLCMacOSNative::getBundlePath(), "Xbrl");
    if (!subFolder.empty()) {
        path = CLCMacOSNative::appendFilePath(path, subFolder);
    }
    return path;
}

std::string CLCPublicFunction::GetBundlePath(int resourceId) {
    return GetBundlePath(resourceId == kResourceXbrlV30 ? std::string("V3.0") : std::string());
}

std::string CLCPublicFunction::LoadResoucePath(int resourceId) {
    if (resourceId != kResourceXbrlV30) {
        return {};
    }
    return CLCMacOSNative::appendFilePath(GetBundlePath(resourceId),
                                          "CLCAccountBookCheckDefinition2.xml");
}
