#ifndef PEMMET_CLBUNDLEINFO_H
#define PEMMET_CLBUNDLEINFO_H

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// Bundle information: XML property lists installed under share/lumbra/ and found relative to
// the running executable (<exe dir>/../share/lumbra/), in the build tree and when installed.
//  - the main bundle (the running program): $LUMBRA_INFO_PLIST, else <Name>.Info.plist, where
//    Name is set by setMainBundleName() or derived from the executable's name
//    ("lumbra" -> "Lumbra", "lumbra-extension" -> "LumbraExtension");
//  - the shared-container library: $PEMMET_INFO_PLIST, else Pemmet.Info.plist.
// Files are read afresh on every call. Values come back as JSON values (dictionaries as
// objects).
class CLBundleInfo {
public:
    static void setMainBundleName(const std::string& name);

    static std::string mainInfoPath();
    static std::string pemmetInfoPath();

    // The whole dictionary, or none when the file is missing or not a dictionary.
    static std::optional<nlohmann::json> mainInfo();
    static std::optional<nlohmann::json> pemmetInfo();

    // A text value, or none when the file or key is missing or the value is no text.
    static std::optional<std::string> mainString(const std::string& key);
    static std::optional<std::string> pemmetString(const std::string& key);

    // <exe dir>/../share/lumbra
    static std::string shareDirectory();
};

#endif
