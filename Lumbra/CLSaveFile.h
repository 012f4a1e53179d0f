// The file the user chose in the save dialog, held from the choice to the write: its folder is
// kept open and the file there (if any) is known by its identity. The write makes a new file
// beside it in that very folder, brings it to the disk and renames it over the chosen name, and
// only while the name still holds the chosen file (or, for a new file, still nothing): a file
// or link swapped in meanwhile is never written through, and nothing outside the folder is
// touched. On any failure the old file stays whole.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "CLFileDescriptor.h"

class CLSaveFile {
public:
    // Takes hold of the chosen path. Links on the way, the last one included, are followed
    // now, as the user chose them. None, with the reason, when the folder cannot be opened or
    // something other than a regular file is there.
    static std::optional<CLSaveFile> hold(const std::string& path, std::string* reason);

    // Replaces the chosen file with the bytes. False, with the reason, and the file as it was
    // when the bytes cannot be written or the name no longer holds the chosen file.
    bool replace(std::string_view bytes, std::string* reason);

    // The chosen file's name in its folder.
    const std::string& name() const { return m_name; }

private:
    CLSaveFile() = default;

    CLFileDescriptor m_folder;
    std::string m_name;
    bool m_existed = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    mode_t m_mode = 0;
    uid_t m_owner = 0;
    gid_t m_group = 0;
};
