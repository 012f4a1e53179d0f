#ifndef PEMMET_CLINITIALIZATIONEXIT_H
#define PEMMET_CLINITIALIZATIONEXIT_H

#include <optional>
#include <string>
#include <vector>

#include "CLStoreError.h"

// Housekeeping around a page visit: emptying the shared container, removing a uid folder, the
// INI version, and the log file. Stateless.
//
// The INI folder is "iniFileFolder" of the library's bundle information; a relative value is
// taken relative to the folder of that information file. The marker file "DebugOutput.ini" in
// it turns the log file on.
class CLInitializationExit {
public:
    static constexpr const char* kMarkerFileName = "DebugOutput.ini";

    // Removes every top-level entry of the shared container (a missing container is no error).
    void deleteAppGroups(CLErrorOut error);
    // folder + "/" + name for every top-level entry, hidden ones included; empty on failure.
    std::vector<std::string> getAllFilesPath(const std::string& folderPath, CLErrorOut error);
    // The text of INI folder + name without "Version=" and outer line breaks; none on failure.
    // The name must be a plain file name (no "/", not "." or "..").
    std::optional<std::string> getIniFileVersion(const std::string& iniFileName, CLErrorOut error);
    // Removes the uid folder with everything in it; never the container itself.
    void exit(const std::string& uid);
    // With the marker file present: reopens standard error on
    // $HOME/<CFBundleIdentifier>_yyyyMMdd.log (appending) and sets
    // <CFBundleIdentifier>.DebugOutput=1. Also makes the uid folder when missing.
    void setLogFile(const std::string& uid);
    // Whether anything exists at container + "/" + uid (the empty id tests the container).
    bool isAppGroupsUidDir(const std::string& uid);

    // INI folder + name ("%@%@"); none when "iniFileFolder" is not configured.
    static std::optional<std::string> iniFolder();
    // $HOME/<bundleId>_<yyyyMMdd of now, local time>.log
    static std::string logFilePath(const std::string& bundleId);
};

#endif
