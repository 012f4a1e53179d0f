#ifndef PEMMET_CLFILEREFER_H
#define PEMMET_CLFILEREFER_H

#include <optional>
#include <string>
#include <vector>

// The open and save dialogs. Stateless; same backends as CLDirectoryRefer.
class CLFileRefer {
public:
    static constexpr const char* kCancelValue = "S_FALSE";

    // URL of the chosen file (its path into filePath; the file becomes granted), or "S_FALSE".
    std::string openFileDialog(const std::optional<std::string>& startFolder,
                               const std::optional<std::vector<std::string>>& fileTypes,
                               std::string* filePath);
    // Path of the chosen file, or "S_FALSE". The chosen path becomes granted (CLGrantedFiles);
    // the file there is neither made nor emptied.
    std::string openSaveFileDialog(const std::optional<std::string>& proposedName);
};

#endif
