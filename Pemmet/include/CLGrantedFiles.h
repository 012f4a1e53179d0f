#ifndef PEMMET_CLGRANTEDFILES_H
#define PEMMET_CLGRANTEDFILES_H

#include <string>
#include <vector>

// The process's set of files the user granted access to. Starting bookmark access adds a file,
// ending it removes it; the file dialogs add what the user chose; the host adds its own copies.
// Grants are counted: a file granted twice stays granted until it was revoked twice.
// Paths are compared after resolving symbolic links and "." / ".." components.
// Thread-safe.
class CLGrantedFiles {
public:
    static bool isGranted(const std::string& path);
    static void grant(const std::string& path);
    // Removes one grant of the path; does nothing when it is not granted.
    static void revoke(const std::string& path);
    // The granted paths (normalised), for diagnostics.
    static std::vector<std::string> grantedPaths();
    // Forgets every grant (tests).
    static void clear();
};

#endif
