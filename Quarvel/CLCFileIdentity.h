// What tells an unchanged file from a changed or replaced one, for the caches that keep what
// was read from a file for as long as the file is the same.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

struct CLCFileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    // The inode's last change (permissions, owner, links) as well as its contents'.
    int64_t changedSeconds = 0;
    int64_t changedNanoseconds = 0;

    // False (identity untouched) when the path names no regular file.
    static bool Of(const std::string& path, CLCFileIdentity& identity);

    bool operator==(const CLCFileIdentity& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modifiedSeconds == other.modifiedSeconds &&
               modifiedNanoseconds == other.modifiedNanoseconds &&
               changedSeconds == other.changedSeconds &&
               changedNanoseconds == other.changedNanoseconds;
    }
};
