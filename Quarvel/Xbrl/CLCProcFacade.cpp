/*
 * Runs the financial-statement check for one CSV file or a folder of them and appends the results
 * to the caller's list. Parameters are checked first, then file names; the contents are read
 * within limits shared by the folder, and their characters are checked. Files still marked
 * complete are then validated one by one, and those that pass are compared with each other. The
 * nCheckResult of each file steers this path, since later stages skip files not marked complete. A
 * problem in one file becomes its result, while a failure of the whole call leaves as an
 * exception.
 */
#include "CLCProcFacade.h"

#include <stdexcept>

#include "CLCAccountBookListBuilder2.h"
#include "CLCErrorInfo.h"
#include "CLCKamokuCodeListCSV.h"
#include "CLCLog.h"
#include "CLCMacOSNative.h"
#include "CLCParamCheck.h"
#include "CLCPublicFunction.h"
#include "CLCUtility.h"
#include "CLCValidateFile.h"
#include "CLCValidateFolderFiles.h"
#include "CLCValidateMediator2.h"
#include "CLCXbrlDefine.h"

namespace {
constexpr const char* kSource = "Xbrl/CLCProcFacade";
constexpr const char* kReadFailed = "「財務諸表CSV読込みが失敗しました。";

// A failure of the whole call, logged where it was found.
struct CheckAborted : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Logs with the caller's line before it throws, so the log names the place of the failure.
// CsvCheck2 logs once more as the exception passes and throws it on to its caller.
[[noreturn]] void Abort(int64_t line, const char* function, const char* message) {
    CLCLog::OutputLog(kSource, line, function, message);
    throw CheckAborted(message);
}
}  // namespace

bool CLCProcFacade::CsvCheck2(const std::string& file, const std::string& folder,
                              const std::string& styleVersion, ResultList& results) {
    // The file list lives only for this call. A caller that needs the read data as well passes its
    // own list to the other overload.
    FileList files;
    return CsvCheck2(file, folder, styleVersion, OPERATION_CHECK, files, results);
}

bool CLCProcFacade::CsvCheck2(const std::string& file, const std::string& folder,
                              const std::string& styleVersion, int operationType, FileList& files,
                              ResultList& results) {
    constexpr const char* kFunction = "CsvCheck2";
    try {
        CLCParamCheck paramCheck;
        // Any other operation is refused without running the parameter check. True only means that
        // results hold the outcome, here one format error without a file name; it does not mean
        // that the check passed.
        if (operationType != OPERATION_CHECK ||
            !paramCheck.ParamCheckOfCheckMethod2(file, folder, styleVersion)) {
            results.push_back(
                makeResultInfo("", kResultFormatError, "", "", "", CLCUtility::GetError()));
            // Cleared only after the error text has gone into the result, so that these errors do
            // not carry over into the next call.
            CLCUtility::ClearErrorInfo();
            return true;
        }

        if (CLCParamCheck::isUseFileParam(file)) {
            CLCAccountFile& accountFile = files.emplace_back();
            accountFile.SetCSVFileName(file);
            CLCValidateFile nameCheck;
            if (!nameCheck.DoCheck(file)) {
                accountFile.SetFormatErrorResultInfo(styleVersion);
                results.push_back(accountFile.GetResultInfo());
                return true;
            }
            // A provisional mark, set before the content is seen. It lets the file into the
            // validation loop below, and each later step may replace it.
            accountFile.SetCompleteResultInfo(styleVersion);
            if (!accountFile.ReadCSVFile(xbrl::kMaxLines, xbrl::kMaxFolderBytes)) {
                Abort(__LINE__, kFunction, kReadFailed);
            }
            if (accountFile.GetCSVData().IsBeyondLimits()) {
                // Marking is enough here: the validation loop then skips the file, and its result
                // is appended at the end.
                MarkBeyondLimits(files, styleVersion);
            } else if (!checkValidKorinString(accountFile.GetCSVData())) {
                accountFile.SetFormatErrorResultInfo(styleVersion);
            }
        } else {
            std::vector<std::string> paths;
            CLCParamCheck::GetFileNameList(folder, paths);
            CLCValidateFolderFiles folderCheck;
            folderCheck.PreCheck(paths);
            bool anyRead = false;
            bool beyondLimits = false;
            size_t totalLines = 0;
            uint64_t totalBytes = 0;
            for (const auto& path : paths) {
                CLCAccountFile& accountFile = files.emplace_back();
                accountFile.SetCSVFileName(path);
                if (!folderCheck.DoCheck(path)) {
                    accountFile.SetFormatErrorResultInfo(styleVersion);
                    continue;
                }
                // Also set for files that will not be read. MarkBeyondLimits changes only entries
                // marked complete, so this mark is what gives those files the limit error.
                accountFile.SetCompleteResultInfo(styleVersion);
                if (beyondLimits) {
                    continue;  // past the limits nothing more is read
                }
                // Each file is read only as far as the folder's limits still reach.
                if (!accountFile.ReadCSVFile(xbrl::kMaxLines - totalLines,
                                             xbrl::kMaxFolderBytes - totalBytes)) {
                    Abort(__LINE__, kFunction, kReadFailed);
                }
                anyRead = true;
                const CLCFinancialStatementsCSV& csv = accountFile.GetCSVData();
                totalLines += csv.GetLineCount();
                totalBytes += csv.GetFileBytes();
                // This test also protects the subtractions above: a file is read only while both
                // totals are within their limits, so the remainder cannot fall below zero. If the
                // limit were 100 lines, files of 60 and 40 lines would still be within it, and the
                // next file would be read with 0 lines left.
                beyondLimits = csv.IsBeyondLimits() || totalLines > xbrl::kMaxLines ||
                               totalBytes > xbrl::kMaxFolderBytes;
                if (!beyondLimits && !checkValidKorinString(csv)) {
                    accountFile.SetFormatErrorResultInfo(styleVersion);
                }
            }
            // Each file was refused by its name and already has its result, so there is nothing to
            // validate.
            if (!anyRead) {
                AppendResults(files, results);
                return true;
            }
            // One excess fails the whole folder, including files that were read in full before it.
            // Files already refused keep their own error.
            if (beyondLimits) {
                MarkBeyondLimits(files, styleVersion);
                AppendResults(files, results);
                return true;
            }
        }

        const std::string resourceFolder =
            CLCPublicFunction::GetBundlePath(xbrl::kResourceFolderId);
        bool anyComplete = false;
        for (auto& accountFile : files) {
            if (accountFile.GetResultInfo().nCheckResult != kResultComplete) {
                continue;
            }
            // The call sets the file's result itself. Its return value only tells whether the
            // comparison between files is worth running.
            if (validateCSVToXBRL2forOneFile(OPERATION_CHECK, accountFile, resourceFolder,
                                             styleVersion)) {
                anyComplete = true;
            }
        }
        // The comparison uses the properties stored during validation, so it has to wait until the
        // loop has gone through all files.
        if (anyComplete) {
            checkInterFileConsistency(files, styleVersion);
        }
        // Appended last because the comparison may still turn complete results into inconsistent
        // ones.
        AppendResults(files, results);
        return true;
    } catch (...) {
        // An abort comes before any result is appended, so the caller gets no results for this
        // call, not even for files already checked.
        CLCLog::OutputLog(kSource, __LINE__, kFunction, xbrl::kUnexpectedException);
        throw;
    }
}

void CLCProcFacade::MarkBeyondLimits(FileList& files, const std::string& styleVersion) {
    // The error is built once and goes straight into each result, without passing through the
    // error list.
    CLCErrorInfo tooManyLines;
    tooManyLines.SetInfo("0000", "00000", "HCL9900E");
    for (auto& accountFile : files) {
        if (accountFile.GetResultInfo().nCheckResult != kResultComplete) {
            continue;
        }
        accountFile.SetResultInfo(accountFile.GetCSVFileName(), kResultFormatError,
                                  accountFile.GetXBRLTypes(), styleVersion, "", "", "", "",
                                  tooManyLines.GetErrorInfo());
    }
}

void CLCProcFacade::AppendResults(const FileList& files, ResultList& results) {
    for (const auto& accountFile : files) {
        results.push_back(accountFile.GetResultInfo());
    }
}

// Takes one file through the stages: kind from the name, line limits, checks on the rows, building
// of the account books, code lists, and checks on the finished books. A general check error ends
// the work on the file at once. Other errors only set failed, so that later stages can still add
// their findings.
bool CLCProcFacade::validateCSVToXBRL2forOneFile(int operationType, CLCAccountFile& file,
                                                 const std::string& resourceFolder,
                                                 const std::string& styleVersion) {
    constexpr const char* kFunction = "validateCSVToXBRL2forOneFile";
    if (operationType == OPERATION_CONVERT) {
        Abort(__LINE__, kFunction, "「財務諸表CSV変換には対応していません。");
    }
    std::string kind;
    CLCValidateFile nameCheck;
    // The file name passed its check before the file was read, so a failure here is unexpected and
    // ends the whole call instead of failing this file.
    if (!nameCheck.getFileXBRLType(
            CLCMacOSNative::getLastPathComponent(file.GetCSVFileName(), true), kind)) {
        Abort(__LINE__, kFunction, "ファイル名のフォーマット異常を検知しました。");
    }

    const CLCFinancialStatementsCSV& csv = file.GetCSVData();
    CLCValidateMediator2 mediator(kind);
    // Tested before the validators are built, so a file beyond the limits does not cause them to
    // be loaded. It ends as a format error, not as incomplete.
    if (!mediator.CheckLinesWithinLimits(csv)) {
        file.SetFormatErrorResultInfo(styleVersion);
        return false;
    }
    // This failure does not come from the file's content, so it ends the call for all files.
    if (!mediator.ConstructValidators()) {
        Abort(__LINE__, kFunction, "定義体の読み込みに失敗しました。");
    }

    bool failed = false;
    if (!mediator.ExecCheck(csv)) {
        if (HasGeneralCheckError()) {
            file.SetIncompleteResultInfo(styleVersion);
            return false;
        }
        failed = true;
    }

    CLCAccountBookListBuilder2 builder;
    std::string corporateName;
    std::string fiscalYearFrom;
    std::string fiscalYearTo;
    if (!builder.AnalyzeFinancialStatement(csv, corporateName, fiscalYearFrom, fiscalYearTo)) {
        if (HasGeneralCheckError()) {
            // Errors that the row checks have already reported are dropped here, so only the
            // general one is left when the result is set.
            setOnlyGeneralCheckError();
            file.SetIncompleteResultInfo(styleVersion);
            return false;
        }
        failed = true;
    }

    // Stored even when failed is set. The comparison between files reads the properties of
    // complete files only, so these values do no harm there.
    file.SetXBRLPropertyInfo(corporateName, fiscalYearFrom, fiscalYearTo);
    CLCKamokuCodeListCSV codeList;
    // The code lists can be loaded only now, because the kinds to load come from the account books
    // built above.
    if (!codeList.ReadCsvFile(resourceFolder, builder.AccountBooks())) {
        Abort(__LINE__, kFunction, "プロパティファイルの読み込みに失敗しました。");
    }
    // This step and the next both run whatever failed before, so one pass over the file gathers
    // the findings of each.
    if (!builder.SetPropertyAfterLayered(codeList)) {
        failed = true;
    }
    if (!mediator.ExecCheckAfterLayered(builder.AccountBooks(), codeList)) {
        failed = true;
    }
    // The books leave the builder here, so this has to follow the last use of AccountBooks().
    file.SetAccountBook2List(builder.TakeAccountBooks());

    if (failed) {
        file.SetIncompleteResultInfo(styleVersion);
        return false;
    }
    file.SetCompleteResultInfo(styleVersion);
    return true;
}

// Takes the first complete file as the reference and compares each later complete file with it,
// not with one another. True also covers the cases of no complete file and of only one.
bool CLCProcFacade::checkInterFileConsistency(FileList& files, const std::string& styleVersion) {
    auto isComplete = [](const CLCAccountFile& f) {
        return f.GetResultInfo().nCheckResult == kResultComplete;
    };
    auto reference = files.begin();
    while (reference != files.end() && !isComplete(*reference)) {
        ++reference;
    }
    if (reference == files.end()) {
        return true;
    }
    const XBRL_PROPERTIES expected = reference->GetXBRLPropertyInfo();
    bool differs = false;
    for (auto other = std::next(reference); other != files.end(); ++other) {
        if (!isComplete(*other)) {
            continue;
        }
        const XBRL_PROPERTIES actual = other->GetXBRLPropertyInfo();
        if (actual.strCorporateName != expected.strCorporateName) {
            CLCUtility::AddCsvErrorInfo(2, 2, "HCL8080E");
            differs = true;
        }
        if (actual.strFiscalYearFrom != expected.strFiscalYearFrom) {
            CLCUtility::AddCsvErrorInfo(3, 2, "HCL8060E");
            differs = true;
        }
        if (actual.strFiscalYearTo != expected.strFiscalYearTo) {
            CLCUtility::AddCsvErrorInfo(4, 2, "HCL8070E");
            differs = true;
        }
    }
    if (!differs) {
        return true;
    }
    // The detail text set here for the reference is copied and given to the other files, so they
    // all show the same errors. Files that agree with the reference are marked too: if only the
    // third of three files differs, all three become inconsistent.
    reference->SetInconsistencyResultInfo(styleVersion);
    const std::string shared = reference->GetResultInfo().strDetailErrorInfo;
    for (auto other = std::next(reference); other != files.end(); ++other) {
        if (isComplete(*other)) {
            other->SetInconsistencyResultInfo(styleVersion, shared);
        }
    }
    return false;
}

// Tries two quick tests on the whole text before it walks the fields. Both also ask where fields
// begin, because a character split between two neighbouring fields would look whole in the joined
// text.
bool CLCProcFacade::checkValidKorinString(const CLCFinancialStatementsCSV& csv) {
    // The decoder saw every character of the file accepted, and the fields hold whole ones.
    if (csv.AllKorinDecoded() && csv.FieldsBeginAtCharacters()) {
        return true;
    }
    // The kept text is the fields one after another: when it passes in one piece and no field
    // begins inside a character, every field passes. Otherwise the fields are walked for the
    // first one refused.
    if (CLCUtility::IsKorinAvailableString(std::string_view(csv.GetCSVData())) &&
        csv.FieldsBeginAtCharacters()) {
        return true;
    }
    // Line and column are counted from 1, so the first field of the file is reported as 1, 1. Only
    // the first refused field is reported.
    int lineNo = 0;
    for (auto row = csv.GetCsvLineItelator(); row != csv.GetCsvLineEndItelator(); ++row) {
        ++lineNo;
        int column = 0;
        for (const auto& field : *row) {
            ++column;
            if (!CLCUtility::IsKorinAvailableString(field)) {
                CLCUtility::AddCsvErrorInfo(lineNo, column, "HCL8230E");
                return false;
            }
        }
    }
    // Reached when each field passes on its own, even if the quick tests did not settle it.
    return true;
}

_XBRLRESULTINFO CLCProcFacade::makeResultInfo(const std::string& fileName, int64_t checkResult,
                                              const std::string& xbrlType,
                                              const std::string& styleVersion,
                                              const std::string& genericCsv,
                                              const std::string& detailErrorInfo) {
    return makeResultInfo(fileName, checkResult, xbrlType, styleVersion, "", "", "", genericCsv,
                          detailErrorInfo);
}

_XBRLRESULTINFO CLCProcFacade::makeResultInfo(
    const std::string& fileName, int64_t checkResult, const std::string& xbrlType,
    const std::string& styleVersion, const std::string& corporateName,
    const std::string& fiscalYearFrom, const std::string& fiscalYearTo,
    const std::string& genericCsv, const std::string& detailErrorInfo) {
    // The values are assigned by position, so their order must follow the members of the struct,
    // which begin with the check result and not the file name. Most are strings, so two swapped
    // ones would still compile.
    return {checkResult,    fileName,     xbrlType,   styleVersion,   corporateName,
            fiscalYearFrom, fiscalYearTo, genericCsv, detailErrorInfo};
}

// A code may stand anywhere in the entry, since the entry is searched as text. With a count of 0
// the answer is false.
bool CLCProcFacade::isCheckError(const std::string& entry, const char* const* codes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (entry.find(codes[i]) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Returns the first entry that holds one of the general codes, or the end of the list. The
// iterator must not be used after the list has changed.
std::vector<std::string>::iterator CLCProcFacade::getGeneralCheckErrorIterator() {
    for (auto entry = g_mlErrors.begin(); entry != g_mlErrors.end(); ++entry) {
        if (isCheckError(*entry, xbrl::generalChackErrorList.data(),
                         xbrl::generalChackErrorList.size())) {
            return entry;
        }
    }
    return g_mlErrors.end();
}

bool CLCProcFacade::HasGeneralCheckError() {
    return getGeneralCheckErrorIterator() != g_mlErrors.end();
}

void CLCProcFacade::setOnlyGeneralCheckError() {
    const auto general = getGeneralCheckErrorIterator();
    if (general == g_mlErrors.end()) {
        return;
    }
    // Copied first, because assign replaces the elements that the iterator refers to. Of several
    // general errors only the first stays: a list of x, g1, g2 becomes g1 alone.
    const std::string kept = *general;
    g_mlErrors.assign(1, kept);
}
