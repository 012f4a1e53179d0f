// File tests and copies of the host. Stateless; every operation returns false or "" on failure
// and never throws.
#pragma once

#include <string>

class CLFileAccess {
public:
    // True when path is an existing folder; with isFilePath set, path's parent folder is tested.
    static bool isDirectoryExist(const std::string& path, bool isFilePath);
    // True when something that is not a folder exists at path.
    static bool isFileExist(const std::string& path);
    // True when the process may read path.
    static bool isFileReadable(const std::string& path);
    // True when path lies directly in folder: folder joined with path's last component equals
    // path, ignoring letter case.
    static bool isFileAvailable(const std::string& folder, const std::string& path);
    // Copies the granted file srcPath (CLGrantedFiles) to targetFolder + "/" + its last
    // component, mode 0600. The source is read through its grant (never through a link, and only
    // while it is the granted file); the target is made new, not through a link. An existing
    // target, a source that is not granted and every other failure return false.
    static bool copyFile(const std::string& targetFolder, const std::string& srcPath);
    // Makes parent + "/" + name afresh (an existing folder there is removed first, missing
    // parents are created) and returns its path, or "" when removal or creation fails.
    static std::string createDirectory(const std::string& parent, const std::string& name);

    // The last component of a path ("x.csv" for "/a/b/x.csv", "b" for "/a/b/").
    static std::string lastPathComponent(const std::string& path);
    // folder + "/" + component, with the folder's closing slashes dropped.
    static std::string appendPathComponent(const std::string& folder, const std::string& component);
};
