// What the conversion library and the statutory-report library may read or write on the host's
// behalf: the files the user granted (bookmarks with access started, the save dialog's file),
// the folder that holds such a file, and the folders of the host's own copies while they are
// in use. Anything else looks to them as if nothing were there.
#pragma once

#include <string>

class CLHostAccessPolicy {
public:
    // Installs the policy in both libraries. Call once, before the first operation.
    static void install();
    // The policy; resolvedPath is absolute, with links and "." / ".." resolved.
    static bool allows(const std::string& resolvedPath);

    // Grants a folder and everything below it while the object lives.
    class FolderGrant {
    public:
        explicit FolderGrant(const std::string& folder);
        ~FolderGrant();
        FolderGrant(const FolderGrant&) = delete;
        FolderGrant& operator=(const FolderGrant&) = delete;

    private:
        std::string m_strFolder;
    };
};
