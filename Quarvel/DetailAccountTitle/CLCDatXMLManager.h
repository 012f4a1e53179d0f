// The front of the detail engine: checks the arguments of one library call, derives the report
// id from the file, finds and loads its definition, and runs the checks.
//
// Operations return 0 for success and -1 for failure (unless said otherwise), having added the
// reasons to the error list. One manager lives for one library call; its destructor ends the
// engine state of the call.
#pragma once

#include <cstdint>
#include <string>

class CLCDatXMLManager {
public:
    explicit CLCDatXMLManager(uint16_t typeCase) : m_nTypeCase(typeCase) {}
    virtual ~CLCDatXMLManager();
    CLCDatXMLManager(const CLCDatXMLManager&) = delete;
    CLCDatXMLManager& operator=(const CLCDatXMLManager&) = delete;

    // Copies the type case into the check's state; raises CLCDatFailure on failure.
    int InitObject();
    bool SetTypeCaseInside();
    // Checks a path argument: 1 the CSV file, 2 the definition folder name, 51 a CSV file to be
    // written. Other kinds do nothing.
    int InitForPath(int64_t kind, const char* value);
    // Checks and stores one argument; kind 3 is the style version, which fixes the report id.
    int SetITData(int64_t kind, const char* value);

    // The file name rule; on failure adds HCL9350E at row 0, column 0.
    int IsCorrectCsvFilename(const char* path);
    // The file name rule without an error entry.
    int IsCorrectCsvFilenameInternal(const std::string& path);
    // Reads a CSV path's file name as the file name rule does: the name without its last
    // extension, split at its first "." into stem ("HOI020_4") and minor part ("0", cut before
    // a "_"). False when there is no such "." or nothing follows it.
    static bool SplitCsvFilename(const std::string& path, std::string& stem, std::string& minor);
    static bool IsValidFilename(const std::string& stem, const std::string& minor,
                                const char* reportId, const char* version);
    static bool IsValidFilename(const std::string& stem, const std::string& minor,
                                const std::string& idAndVersion);

    // The report id of the CSV file (possibly empty). Raises CLCDatFailure on an unexpected
    // failure.
    std::string GetReportId();
    // "reportId_reportVR" of the current definition file, or empty.
    std::string GetIdVr();
    // True when the pair is listed for this type case's form generation.
    bool CheckStyleVersion(const std::string& reportId, const std::string& styleVersion) const;
    // Remembers the style version when the report id could not be found; true then.
    bool SetInputReportVersion(const char* styleVersion);
    // True once a step failed by an unexpected error or the CSV file could not be read: then a
    // missing report id says nothing about the file, which cannot be judged at all.
    bool CannotExamine() const { return m_bCannotExamine; }

    // File name, its characters and length, and the characters of the whole file.
    int AppearanceCheck(const char* path);
    int LoadCsvWithDefinition();
    int ValidateCsv();

    // The file's text, read with the report id; empty again once the records hold it.
    const std::string& GetCsvData() const { return m_strCsvData; }
    const std::string& GetCsvPath() const { return m_strCsvPath; }
    const std::string& GetPropFolder() const { return m_strPropFolder; }
    const std::string& GetInputReportVersion() const { return m_strInputReportVersion; }
    void Terminate(bool destroy);

private:
    int SetStyleVersion(const std::string& styleVersion);
    std::string DefinitionPath(const std::string& reportId, const std::string& version) const;
    bool IsFirstGeneration() const { return m_nTypeCase == 0x0101; }
    int Unexpected(const char* function);

    std::string m_strCsvPath;
    std::string m_strPropFolder;
    std::string m_strReportId;
    std::string m_strInputReportVersion;
    std::string m_strCsvData;
    // Whether the service accepts every character of m_strCsvData, as its decoder found.
    bool m_bCsvAccepted = false;
    uint16_t m_nTypeCase;
    bool m_bCannotExamine = false;
};
