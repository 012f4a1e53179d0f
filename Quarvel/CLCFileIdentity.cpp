/*
 * Reads a file's identity with one stat call, which follows symbolic links to their target.
 */
#include "CLCFileIdentity.h"

#include <sys/stat.h>

bool CLCFileIdentity::Of(const std::string& path, CLCFileIdentity& identity) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    // The values must stay in the order of the struct's fields.
    identity = {info.st_dev,          info.st_ino,         info.st_size,        info.st_mtim.tv_sec,
                info.st_mtim.tv_nsec, info.st_ctim.tv_sec, info.st_ctim.tv_nsec};
    return true;
}
