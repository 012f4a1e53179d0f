// The financial-statement check of a folder. The host may open only the bookmarked files of
// the folder, not the folder itself, so it copies those files into "Temp" in the uid folder and
// has the library check the copy.
#pragma once

#include <string>

class CLXbrlOperation {
public:
    static constexpr const char* kCopyFolderName = "Temp";

    // kind is always 1 ("CsvCheckToXbrl2").
    void csvCheckToXbrl(const std::string& uid, int kind);
};
