#ifndef PEMMET_CLATOMICFILE_H
#define PEMMET_CLATOMICFILE_H

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "CLDurability.h"

// Whole-file writes that a reader, or a crash, never sees half done: the bytes go to a temporary
// file in the same folder, are flushed to disk (unless the write is only RenamedOnly), and the
// temporary file is renamed over the target.
// The writer holds an flock on its temporary file until the rename, so a temporary file that no
// one holds locked was left by a killed writer.
class CLAtomicFile {
public:
    // newFileMode applies when the target does not exist yet (an existing target keeps its mode);
    // none means 0666 less the process's umask. On failure returns false and the reason.
    static bool write(const std::string& path, std::string_view bytes,
                      std::optional<mode_t> newFileMode, std::string* reason,
                      CLDurability durability = CLDurability::Flushed);

    // Removes the temporary files that writes of folder/targetName left behind when their
    // process was killed; a write still under way keeps its file. Returns how many went.
    static int removeLeftovers(const std::string& folder, const std::string& targetName);

    // The whole file, or none (with the reason) when it cannot be read. Files larger than
    // maxBytes are refused, and so is anything but a regular file (a FIFO is never waited for).
    // A symbolic link at path is refused too, unless `links` is Follow.
    enum class Links { Refuse, Follow };
    static std::optional<std::string> read(const std::string& path, size_t maxBytes,
                                           std::string* reason, Links links = Links::Refuse);
};

#endif
