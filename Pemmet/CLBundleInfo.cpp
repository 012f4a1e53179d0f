/*
 * Finds two property lists, the main one and Pemmet's, and hands out string values from them. Each
 * path comes from an environment variable, or else from a share folder placed relative to the
 * running executable. No parsed contents are kept here: a lookup by key works out the path and
 * asks for the dictionary again, so a changed variable or name counts from the next call. The main
 * bundle name is the only shared state and is guarded by a mutex.
 */
#include "CLBundleInfo.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "CLPlistFile.h"

namespace {

std::mutex g_nameMutex;
std::string g_mainBundleName;

std::filesystem::path executablePath() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : path;
}

// "lumbra-extension" -> "LumbraExtension"
std::string bundleNameFromExecutable() {
    const std::string exe = executablePath().filename().string();
    std::string name;
    bool startOfWord = true;
    for (char c : exe) {
        if (c == '-' || c == '_') {
            startOfWord = true;
            continue;
        }
        // toupper is undefined for a negative char, hence the cast to unsigned char.
        name += startOfWord ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        startOfWord = false;
    }
    return name;
}

std::string environmentOr(const char* variable, const std::string& fallback) {
    // A variable that is set but empty counts as unset.
    const char* value = std::getenv(variable);
    return value && *value ? std::string(value) : fallback;
}

std::optional<std::string> stringValue(const std::optional<nlohmann::json>& info,
                                       const std::string& key) {
    // No dictionary, no such key and a value of another type all give the same result: none.
    if (!info)
        return std::nullopt;
    auto it = info->find(key);
    if (it == info->end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

void CLBundleInfo::setMainBundleName(const std::string& name) {
    std::lock_guard lock(g_nameMutex);
    g_mainBundleName = name;
}

std::string CLBundleInfo::shareDirectory() {
    // "/opt/x/bin/app" gives "/opt/x/share/lumbra"; the ".." is removed as text.
    return (executablePath().parent_path() / ".." / "share" / "lumbra").lexically_normal().string();
}

std::string CLBundleInfo::mainInfoPath() {
    std::string name;
    {
        std::lock_guard lock(g_nameMutex);
        name = g_mainBundleName;
    }
    if (name.empty())
        name = bundleNameFromExecutable();
    return environmentOr("LUMBRA_INFO_PLIST", shareDirectory() + "/" + name + ".Info.plist");
}

std::string CLBundleInfo::pemmetInfoPath() {
    return environmentOr("PEMMET_INFO_PLIST", shareDirectory() + "/Pemmet.Info.plist");
}

std::optional<nlohmann::json> CLBundleInfo::mainInfo() {
    return CLPlistFile::readDictionary(mainInfoPath(), nullptr);
}

std::optional<nlohmann::json> CLBundleInfo::pemmetInfo() {
    return CLPlistFile::readDictionary(pemmetInfoPath(), nullptr);
}

std::optional<std::string> CLBundleInfo::mainString(const std::string& key) {
    return stringValue(mainInfo(), key);
}

std::optional<std::string> CLBundleInfo::pemmetString(const std::string& key) {
    return stringValue(pemmetInfo(), key);
}
