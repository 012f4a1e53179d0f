#ifndef PEMMET_CLBOOKMARKDATA_H
#define PEMMET_CLBOOKMARKDATA_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Bookmark data of a regular file: its absolute path and what identifies the file there. Device
// and inode numbers alone do not: a file deleted and made again at once often gets the same
// inode number. So the data also holds the file handle of the file system (which carries the
// inode's generation) and the file's birth time, where the file system gives them.
//
// The file at the path is always looked at without following a link in its place, relative to
// its folder's descriptor: a link put there, or a link that was there when the bookmark was
// asked for, never leads to another file. A bookmark resolves while something exists at its
// path; it is stale when that is not the very file it was made for.
class CLBookmarkData {
public:
    struct Resolution {
        std::string path;
        bool stale = false;
    };

    // What identifies a file, as stored in the data. An empty handle or birth time means the
    // file system did not give it (or the data predates it); such parts are not compared.
    struct Identity {
        unsigned long long device = 0;
        unsigned long long inode = 0;
        std::string handle;     // hex of the handle type and bytes of name_to_handle_at
        std::string birthTime;  // "seconds.nanoseconds" from statx
    };

    // The data for the regular file at path, or none with the reason (a link, a folder or
    // nothing at path).
    static std::optional<std::vector<uint8_t>> create(const std::string& path, std::string* reason);
    // The data for a path and identity (tests simulate files with it).
    static std::vector<uint8_t> compose(const std::string& path, const Identity& identity);
    // The file the data names, or none with the reason when the data is not a bookmark or
    // nothing exists at its path.
    static std::optional<Resolution> resolve(const std::vector<uint8_t>& data, std::string* reason);
    // A descriptor open for reading on the very file the data names, or -1 with the reason
    // (nothing there, something else there, or not readable). The caller closes it.
    static int openForReading(const std::vector<uint8_t>& data, std::string* reason);
    // The path the data names, without looking at the file; none when it is not a bookmark.
    static std::optional<std::string> pathOf(const std::vector<uint8_t>& data);
    // The identity the data holds; none when it is not a bookmark.
    static std::optional<Identity> identityOf(const std::vector<uint8_t>& data);
    // "<6c756d62 ...>" for log lines.
    static std::string describe(const std::vector<uint8_t>& data);
};

#endif
