#ifndef PEMMET_CLGRANTEDFILES_H
#define PEMMET_CLGRANTEDFILES_H

#include <cstdint>
#include <string>
#include <vector>

// The process's set of files the user granted access to. Starting bookmark access adds a file,
// ending it removes it; the file dialogs add what the user chose; the host adds its own copies.
// Grants are counted: a file granted twice stays granted until it was revoked twice.
// Paths are compared after resolving symbolic links and "." / ".." components.
//
// A grant is for one file, not for a name: the file's identity is kept with the grant (the
// bookmark's, or taken when the grant is made), and a path whose file is no longer that one
// (replaced, deleted and made again, a link put in its place) is not granted.
// Thread-safe.
class CLGrantedFiles {
public:
    static bool isGranted(const std::string& path);
    // Grants the file now at path.
    static void grant(const std::string& path);
    // Grants the file that the bookmark data names (at path).
    static void grant(const std::string& path, const std::vector<uint8_t>& bookmarkData);
    // Removes one grant of the path; does nothing when it is not granted.
    static void revoke(const std::string& path);
    // A descriptor open for reading on the granted file at path, opened without following a
    // link in its place and checked to be the granted file; -1 when the path is not granted or
    // its file is not the granted one. The caller closes it.
    static int openGranted(const std::string& path);
    // The granted paths (normalised), for diagnostics.
    static std::vector<std::string> grantedPaths();
    // Forgets every grant (tests).
    static void clear();
};

#endif
