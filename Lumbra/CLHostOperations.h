// The host operations for a folder choice, the single-file checks and the CSV write. Each reads
// its arguments from the uid folder's data file and always ends by storing its result keys,
// "result" last; if the store object cannot be made it stores nothing.
#pragma once

#include <string>

class CLHostOperations {
public:
    // kind 0 stores the chosen folder's file names, kind 1 stores "".
    void getFolderPath(const std::string& uid, int kind);
    // kind 0: first-generation statement (conformity stays 0); kind 1: second generation.
    void csvCheckToDetailAccountTitle(const std::string& uid, int kind);
    void csvCheckToAppendedTable(const std::string& uid);
    void csvWrite(const std::string& uid);

private:
    enum class SingleCheck { DetailAccountTitle, DetailAccountTitle2, AppendedTable };
    void runSingleCheck(const std::string& uid, SingleCheck check);
};
