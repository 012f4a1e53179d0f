#pragma once

#include <list>
#include <string>
#include <vector>

#include "CLCAccountFile.h"
#include "CLCXbrlResult.h"

class CLCFinancialStatementsCSV;

// The kind of work asked of the driver. Only checking is offered.
enum OPERATION_TYPE { OPERATION_CHECK = 0, OPERATION_CONVERT = 1 };

// Drives the check of a folder (or a single file) of financial-statement CSV files and produces
// one result entry per file, in the byte order of the files' full paths.
//
// Failures of the whole call (a file that passed its name check cannot be read, the check
// definition or a code list cannot be loaded, ...) are thrown after being logged; everything a
// file's contents can cause ends up in that file's entry.
class CLCProcFacade {
public:
    using FileList = std::list<CLCAccountFile>;
    using ResultList = std::vector<_XBRLRESULTINFO>;

    // Runs the check with a fresh file list; always true.
    static bool CsvCheck2(const std::string& file, const std::string& folder,
                          const std::string& styleVersion, ResultList& results);
    static bool CsvCheck2(const std::string& file, const std::string& folder,
                          const std::string& styleVersion, int operationType, FileList& files,
                          ResultList& results);

    // The per-file pipeline; true when the file came out complete.
    static bool validateCSVToXBRL2forOneFile(int operationType, CLCAccountFile& file,
                                             const std::string& resourceFolder,
                                             const std::string& styleVersion);
    // True when the header values agree across the complete files; otherwise every complete
    // file becomes inconsistent with one shared detail error info.
    static bool checkInterFileConsistency(FileList& files, const std::string& styleVersion);
    // True when every field holds only characters the filing service accepts; otherwise
    // HCL8230E at the first refused field.
    static bool checkValidKorinString(const CLCFinancialStatementsCSV& csv);

    static _XBRLRESULTINFO makeResultInfo(const std::string& fileName, int64_t checkResult,
                                          const std::string& xbrlType,
                                          const std::string& styleVersion,
                                          const std::string& genericCsv,
                                          const std::string& detailErrorInfo);
    static _XBRLRESULTINFO makeResultInfo(
        const std::string& fileName, int64_t checkResult, const std::string& xbrlType,
        const std::string& styleVersion, const std::string& corporateName,
        const std::string& fiscalYearFrom, const std::string& fiscalYearTo,
        const std::string& genericCsv, const std::string& detailErrorInfo);

    // The first entry of the error list holding a general-check code, or the list's end.
    static std::vector<std::string>::iterator getGeneralCheckErrorIterator();
    static bool isCheckError(const std::string& entry, const char* const* codes, size_t count);
    // Reduces the error list to its first general-check entry, if it has one.
    static void setOnlyGeneralCheckError();

private:
    static bool HasGeneralCheckError();
    static void AppendResults(const FileList& files, ResultList& results);
    // Every file still complete becomes a format error with the line-limit entry.
    static void MarkBeyondLimits(FileList& files, const std::string& styleVersion);
};
