#ifndef PEMMET_CLBOOKMARKDATA_H
#define PEMMET_CLBOOKMARKDATA_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Bookmark data of a file: its absolute path with the device and inode numbers it had when the
// bookmark was made. A bookmark resolves while something exists at the path; it is stale when
// that is no longer the same file.
class CLBookmarkData {
public:
    struct Resolution {
        std::string path;
        bool stale = false;
    };

    // The data for the file at path, or none with the reason (the file must exist).
    static std::optional<std::vector<uint8_t>> create(const std::string& path, std::string* reason);
    // The file the data names, or none with the reason when the data is not a bookmark or
    // nothing exists at its path.
    static std::optional<Resolution> resolve(const std::vector<uint8_t>& data, std::string* reason);
    // The path the data names, without looking at the file; none when it is not a bookmark.
    static std::optional<std::string> pathOf(const std::vector<uint8_t>& data);
    // "<6c756d62 ...>" for log lines.
    static std::string describe(const std::vector<uint8_t>& data);
};

#endif
