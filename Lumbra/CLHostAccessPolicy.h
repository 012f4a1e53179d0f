// What the conversion library and the statutory-report library may read or write on the host's
// behalf: the files the user granted (bookmarks with access started, the save dialog's file)
// while they are still those files, the folder that holds such a file, and the host's own
// copies while they are in use. Anything else looks to them as if nothing were there.
#pragma once

#include <string>
#include <vector>

class CLHostAccessPolicy {
public:
    // Installs the policy in both libraries. Call once, before the first operation.
    static void install();
    // The policy; resolvedPath is absolute, with links and "." / ".." resolved.
    static bool allows(const std::string& resolvedPath);

    // Grants files of the host's own (each as the file it is now) while the object lives.
    class OwnFiles {
    public:
        OwnFiles() = default;
        ~OwnFiles();
        OwnFiles(const OwnFiles&) = delete;
        OwnFiles& operator=(const OwnFiles&) = delete;
        void add(const std::string& path);

    private:
        std::vector<std::string> m_paths;
    };
};
