#pragma once

#include <map>
#include <string>
#include <vector>

// Checks the parameters of a financial-statement check: exactly one of a file and a folder, the
// resource folder, and the style version against the version the library carries.
class CLCParamCheck {
public:
    // Outcomes of the path and file checks; 0 passed, 6 unexpected error (already reported).
    enum Outcome {
        kPassed = 0,
        kEmptyPath = 1,
        kBadExtension = 2,
        kNoFile = 3,
        kUnreadable = 4,
        kEmptyFile = 5,
        kUnexpected = 6,
    };

    CLCParamCheck();
    virtual ~CLCParamCheck() = default;

    bool ParamCheckOfCheckMethod2(const std::string& file, const std::string& folder,
                                  const std::string& styleVersion);
    // paramNumbers: file, folder, resource folder, style version.
    bool ParamCheck2(const std::string& file, const std::string& folder,
                     const std::string& styleVersion, const std::vector<int>& paramNumbers);
    bool CheckInputCSVFile(int paramNumber, const std::string& path,
                           const std::vector<std::string>& extensions,
                           const std::map<int, std::string>& outcomeCodes);
    int CheckPathString(const std::string& path, const std::vector<std::string>& extensions);
    int CheckFile(const std::string& path);
    bool CheckExistsFolder(int paramNumber, const std::string& folder);
    static bool isUseFileParam(const std::string& file) { return !file.empty(); }
    // Full paths of the folder's files, sorted by bytes; false when it cannot be listed.
    static bool GetFileNameList(const std::string& folder, std::vector<std::string>& files);

private:
    // The codes reported for the outcomes, the same for every check.
    static const std::map<int, std::string>& OutcomeCodes();

    const std::map<int, std::string>& m_mapOutcomeCodes;
};
