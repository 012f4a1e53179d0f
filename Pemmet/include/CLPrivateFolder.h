#ifndef PEMMET_CLPRIVATEFOLDER_H
#define PEMMET_CLPRIVATEFOLDER_H

#include <string>

// Folders that only this user may use: the App Group container, its uid folders, the folder of
// the single-instance socket. Such a folder is a real folder (never a link), owned by this user
// and writable by nobody else; the folders above it are owned by this user or by root and
// writable by nobody else, or sticky (/tmp). Folders are made with mode 0700 whatever the
// umask, missing parents included.
class CLPrivateFolder {
public:
    // Makes the folder and its missing parents, then checks the folder and every folder above
    // it. False, with the reason, when one of them is not safe or cannot be made.
    static bool prepare(const std::string& folder, std::string* reason);
    // Makes the folder (its parent must exist) or checks the one that is there: a real folder,
    // owned by this user, not writable by group or others; read and search bits of others are
    // taken away. False, with the reason, otherwise.
    static bool makeOrCheck(const std::string& folder, std::string* reason);
};

#endif
