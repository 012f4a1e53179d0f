#ifndef PEMMET_CLDIRECTORYREFER_H
#define PEMMET_CLDIRECTORYREFER_H

#include <optional>
#include <string>
#include <vector>

// The folder dialog and the folder listings. Stateless. Every cancel and failure answers the
// cancel value "S_FALSE". URLs are file URL texts (see CLFileUrl.h).
// The dialog runs on the backend chosen at the call: the scripted one when $LUMBRA_DIALOG_SCRIPT
// names a file of answers, else GTK when a display can be opened, else it fails.
class CLDirectoryRefer {
public:
    static constexpr const char* kCancelValue = "S_FALSE";

    // URL of the chosen folder, or "S_FALSE".
    std::string openDialog(const std::optional<std::string>& startFolder);
    // As openDialog; when a folder was chosen, also lists it into files (all levels when deep).
    std::string openDialogWithFiles(const std::optional<std::string>& startFolder, bool deep,
                                    const std::optional<std::vector<std::string>>& exts,
                                    std::vector<std::string>* files);

    // Entries directly inside / at all levels below a folder URL, hidden ones skipped; URLs.
    bool findUrlNarrowFiles(const std::string& folderUrl,
                            const std::optional<std::vector<std::string>>& exts,
                            std::vector<std::string>* files);
    bool findUrlWideFiles(const std::string& folderUrl,
                          const std::optional<std::vector<std::string>>& exts,
                          std::vector<std::string>* files);
    // Entries directly inside (names) / at all levels below (paths relative to the folder) a
    // folder path, hidden ones included.
    bool findStringNarrowFiles(const std::string& folderPath,
                               const std::optional<std::vector<std::string>>& exts,
                               std::vector<std::string>* files);
    bool findStringWideFiles(const std::string& folderPath,
                             const std::optional<std::vector<std::string>>& exts,
                             std::vector<std::string>* files);

    // Keeps the entries whose extension is one of exts (ignoring letter case), or all entries
    // when exts is none. False when entries is none.
    bool getNarrowFiles(const std::optional<std::vector<std::string>>& entries,
                        const std::optional<std::vector<std::string>>& exts,
                        std::vector<std::string>* files);
    bool getWideFiles(const std::optional<std::vector<std::string>>& entries,
                      const std::optional<std::vector<std::string>>& exts,
                      std::vector<std::string>* files);
};

#endif
