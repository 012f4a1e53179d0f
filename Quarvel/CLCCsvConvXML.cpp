/*
 * Runs the CSV checks, the CSV write and the financial-statement check, and returns each outcome
 * in a static record. An operation first resets its record, the gathered errors and the record
 * count, then runs its steps, and finally turns the errors into the detail text. CSV checks and
 * writes share one record and the statement check has its own, so a returned pointer shows new
 * content after the next operation of its kind. Destroying a facade object releases both records,
 * so callers have to copy what they need before that.
 */
#include "CLCCsvConvXML.h"

#include <cstdio>
#include <memory>
#include <new>

#include "CLCLog.h"
#include "CLCMacOSNative.h"
#include "CLCPublicFunction.h"
#include "CLCUtility.h"
#include "CLICsvConvResultXML.h"
#include "DatMsgTable.h"
#include "DetailAccountTitle/CLCDatXMLManager.h"
#include "Xbrl/CLCProcFacade.h"
#include "Xbrl/CLCXbrlResult.h"

namespace {
constexpr const char* kSourceFile = "CLCCsvConvXML";
constexpr const char* kUnexpected = "予期せぬ例外が発生しました。";
constexpr std::size_t kLogTextSize = 1024;

// A macro, so that __LINE__ is the line of the caller.
#define FACADE_LOG(function, message) CLCLog::OutputLog(kSourceFile, __LINE__, function, message)

// Ends a failed operation: the errors gathered so far become the detail error info.
void Fail(CLCCsvConvResultXML& record) {
    // Errors have to be registered before this call; those added later do not reach the record.
    record.SetDetailErrorInfo(CLCUtility::GetError());
    record.SetResult(PROCESS_FAIL);
}
}  // namespace

// Belongs to the class, not to one object, so all facade objects write into the same record.
std::unique_ptr<CLCCsvConvResultXML> CLCCsvConvXML::m_pResult;

CLCCsvConvXML::CLCCsvConvXML() {
    CLCLog::InitDebugDump();
}

// Clears the shared state even while other facade objects exist. Pointers returned earlier, by
// whichever object, are no longer valid.
CLCCsvConvXML::~CLCCsvConvXML() {
    CLCUtility::ClearErrorInfo();
    g_nRecordCount = 0;
    ReleaseResult();
    ReleaseXbrlResult();
}

bool CLCCsvConvXML::CreateResult() {
    if (!m_pResult) {
        // With nothrow a failed allocation gives null, which the operations hand to their caller
        // as a null result.
        m_pResult.reset(new (std::nothrow) CLCCsvConvResultXML());
    }
    return m_pResult != nullptr;
}

void CLCCsvConvXML::ReleaseResult() {
    m_pResult.reset();
}

// On false there is no record to report in, and the errors and the count are left as they were.
bool CLCCsvConvXML::BeginOperation() {
    if (!CreateResult()) {
        return false;
    }
    m_pResult->Initialize();
    CLCUtility::ClearErrorInfo();
    g_nRecordCount = 0;
    return true;
}

// Reports only the result and the detail text; conformity stays 0 from Initialize. A content error
// found by ValidateCsv gives PROCESS_FAIL here.
CLCCsvConvResultXML* CLCCsvConvXML::CsvCheckToDetailAccountTitle(const char* csvPath,
                                                                 const char* styleVersion) {
    if (!BeginOperation()) {
        return nullptr;
    }
    CLCCsvConvResultXML& record = *m_pResult;
    std::unique_ptr<CLCDatXMLManager> manager;
    try {
        manager = std::make_unique<CLCDatXMLManager>(0x0101);
    } catch (...) {
        CLCUtility::AddOtherExceptionErrorInfo();
        FACADE_LOG("CLCCsvConvXML::CsvCheckToDetailAccountTitle", kUnexpected);
        Fail(record);
        return &record;
    }

    int result = -1;
    try {
        // Each step runs only while those before it returned 0, so the first other value skips the
        // rest and leads to Fail.
        result = manager->InitObject();
        if (result == 0)
            result = manager->InitForPath(1, csvPath);
        if (result == 0)
            result = manager->InitForPath(2, "AccountTitle");
        if (result == 0)
            result = manager->SetITData(3, styleVersion);
        if (result == 0) {
            const std::string trimmed = CLCPublicFunction::CharacterTrim(csvPath, true);
            result = manager->IsCorrectCsvFilename(trimmed.c_str());
        }
        if (result == 0)
            result = manager->LoadCsvWithDefinition();
        if (result == 0)
            result = manager->ValidateCsv();
    } catch (...) {
        // Needed because result still holds 0 from the last finished step: if ValidateCsv throws,
        // the file would otherwise count as correct.
        result = -1;
    }
    // Destroyed before the errors are read, so an error registered during destruction would still
    // be included.
    manager.reset();

    if (result == 0) {
        record.SetResult(PROCESS_OK);
    } else {
        Fail(record);
    }
    return &record;
}

// Unlike the first check, a file with nothing but content errors gives PROCESS_OK with conformity
// 2.
CLCCsvConvResultXML* CLCCsvConvXML::CsvCheckToDetailAccountTitle2(const char* csvPath,
                                                                  const char* styleVersion) {
    return CheckWithConformity(0x0401, "AccountTitle",
                               "CLCCsvConvXML::CsvCheckToDetailAccountTitle", csvPath,
                               styleVersion);
}

CLCCsvConvResultXML* CLCCsvConvXML::CsvCheckToAppendedTable(const char* csvPath,
                                                            const char* styleVersion) {
    return CheckWithConformity(0x0202, "AppendedTable", "CLCCsvConvXML::CsvCheckToAppendedTable",
                               csvPath, styleVersion);
}

// The second breakdown-statement check and the return-schedule check: conformity 1 when the
// file conforms, 2 when it was examined and only content errors were found (or its version could
// not be checked but its appearance is sound), 0 when it could not be examined.
CLCCsvConvResultXML* CLCCsvConvXML::CheckWithConformity(uint16_t typeCase, const char* folder,
                                                        const char* function, const char* csvPath,
                                                        const char* styleVersion) {
    if (!BeginOperation()) {
        return nullptr;
    }
    CLCCsvConvResultXML& record = *m_pResult;
    // While true, the error text decides the conformity at the end. It becomes false when the
    // version could not be checked, and then the value set from the appearance stands.
    bool conformityFromErrors = true;
    int64_t conformity = 0;
    bool conforms = false;

    std::unique_ptr<CLCDatXMLManager> manager;
    try {
        manager = std::make_unique<CLCDatXMLManager>(typeCase);
    } catch (...) {
        // There is no return here: the common end below puts this error into the record and grades
        // it like the others.
        CLCUtility::AddOtherExceptionErrorInfo();
        FACADE_LOG(function, kUnexpected);
    }

    if (manager) {
        try {
            int result = manager->InitObject();
            if (result == 0)
                result = manager->InitForPath(1, csvPath);
            if (result == 0)
                result = manager->InitForPath(2, folder);
            if (result == 0) {
                // Kept apart from result, because a failure of this step alone does not end the
                // check.
                const int versionResult = manager->SetITData(3, styleVersion);
                bool examinable = true;
                if (versionResult != 0) {
                    // The report id could not be found: the version stays unchecked, unless the
                    // step failed for another reason (an unexpected error, an unreadable file),
                    // which is a failure of the check, not a finding about the file.
                    examinable =
                        !manager->CannotExamine() && manager->SetInputReportVersion(styleVersion);
                    if (examinable) {
                        conformityFromErrors = false;
                        // Registered before the appearance is known, so a result with conformity 2
                        // also tells why the version stayed unchecked.
                        CLCUtility::AddCsvErrorInfo(9999, 3, "HCL9250E");
                    }
                }
                if (examinable) {
                    const int appearance = manager->AppearanceCheck(csvPath);
                    // With an unchecked version and appearance 0, conformity becomes 2 and is
                    // final. With a checked version and another appearance value, the 0 set here
                    // is provisional and GetCsvCorrectness decides later. Loading and validation
                    // run only when both values are 0.
                    if (versionResult != 0 || appearance != 0) {
                        conformity = appearance == 0 ? 2 : 0;
                    } else if (manager->LoadCsvWithDefinition() == 0 &&
                               manager->ValidateCsv() == 0) {
                        conforms = true;
                    }
                }
            }
        } catch (...) {
            // If AppearanceCheck throws after an unchecked version, conformity is still 0 and the
            // check fails. In the other cases the errors gathered so far decide.
            conforms = false;
        }
        manager.reset();
    }

    if (conforms) {
        // The detail text stays empty, as Initialize left it.
        conformity = 1;
    } else {
        const std::string detail = CLCUtility::GetError();
        record.SetDetailErrorInfo(detail);
        if (conformityFromErrors) {
            conformity = GetCsvCorrectness(detail);
        }
    }
    // PROCESS_OK means that the file could be examined, not that it conforms; conformity 1 and 2
    // tell these apart.
    record.SetResult(conformity == 1 || conformity == 2 ? PROCESS_OK : PROCESS_FAIL);
    record.SetConformity(conformity);
    return &record;
}

// Grades a file that did not conform, so it returns 0 or 2 and never 1. An empty text gives 0,
// because a failure without a recorded error does not prove that the file was examined.
int64_t CLCCsvConvXML::GetCsvCorrectness(const std::string& detailErrorInfo) {
    if (detailErrorInfo.empty()) {
        return 0;
    }
    for (const DatMsg& row : DatMsgTable) {
        // One fatal code is enough: a text with three content errors and one fatal error gives 0.
        if (row.nFatal == 1 && detailErrorInfo.find(row.szCode) != std::string::npos) {
            return 0;
        }
    }
    return 2;
}

CLCCsvConvResultXML* CLCCsvConvXML::CsvWrite(const char* path, const char* sjisData) {
    if (!BeginOperation()) {
        return nullptr;
    }
    CLCCsvConvResultXML& record = *m_pResult;
    try {
        // Has to come before the calls below, because a std::string is built from sjisData and
        // that is undefined for a null pointer. The data ends at its first NUL.
        if (path == nullptr || sjisData == nullptr) {
            CLCUtility::AddOtherExceptionErrorInfo();
            FACADE_LOG("CLCCsvConvXML::CsvWrite", kUnexpected);
            Fail(record);
            return &record;
        }
        bool accepted;
        {
            // Used only to judge the path, and destroyed before the file is written.
            CLCDatXMLManager manager(0);
            accepted = manager.InitForPath(51, path) == 0;
        }
        // The path is judged as given but written to in its trimmed form. After a refused path the
        // writing is skipped.
        if (accepted && WriteFileData(CLCPublicFunction::StringTrim(path), sjisData)) {
            record.SetResult(PROCESS_OK);
            return &record;
        }
    } catch (...) {
        CLCUtility::AddOtherExceptionErrorInfo();
        FACADE_LOG("CLCCsvConvXML::CsvWrite", kUnexpected);
    }
    // Reached after a refused path, a failed write or an exception. WriteFileData and the handler
    // above have registered their errors by then.
    Fail(record);
    return &record;
}

bool CLCCsvConvXML::WriteFileData(const std::string& path, const std::string& sjisData) {
    // Stands for a failed write. It is replaced by HCL9240E when the directory test fails, in
    // which case no write is tried.
    const char* code = "HCL9940E";
    if (CLCMacOSNative::pathDirectoryExists(path, true)) {
        if (CLCMacOSNative::writeSJISFile(path, sjisData, false)) {
            return true;
        }
    } else {
        code = "HCL9240E";
    }
    CLCUtility::AddCsvErrorInfo("0000", "00000", code);
    char text[kLogTextSize];
    // A long path is cut so that the text fits into 1023 bytes and the terminator. This shortens
    // only the log line, not the registered error.
    std::snprintf(text, sizeof text, "ファイル書き込みに失敗しました。\n(%s)", path.c_str());
    FACADE_LOG("CLCCsvConvXML::WriteFileData", text);
    return false;
}

// ---- Financial-statement check ------------------------------------------------------------
std::unique_ptr<CLCXbrlResult> CLCCsvConvXML::m_pXbrlResult;

// Kept apart from m_pResult, so a CSV check does not overwrite the outcome of a statement check,
// although both use the same error list and record count.
bool CLCCsvConvXML::CreateXbrlResult() {
    if (!m_pXbrlResult) {
        m_pXbrlResult.reset(new (std::nothrow) CLCXbrlResult());
    }
    return m_pXbrlResult != nullptr;
}

void CLCCsvConvXML::ReleaseXbrlResult() {
    m_pXbrlResult.reset();
}

CLCXbrlResult* CLCCsvConvXML::CsvCheckToXbrl2(const char* folderPath, const char* styleVersion) {
    if (!CreateXbrlResult()) {
        return nullptr;
    }
    CLCXbrlResult& record = *m_pXbrlResult;
    record.Initialize();
    // Stays a failure until all entries have been copied.
    std::string result = PROCESS_FAIL;
    try {
        const std::string folder = CLCPublicFunction::CharacterTrim(folderPath, true);
        const std::string version = CLCPublicFunction::CharacterTrim(styleVersion, true);
        CLCUtility::ClearErrorInfo();
        g_nRecordCount = 0;
        CLCProcFacade::ResultList entries;
        // Findings about single files come back in the entries, so a file with errors still leads
        // to PROCESS_OK for the whole call.
        CLCProcFacade::CsvCheck2("", folder, version, entries);
        for (const auto& entry : entries) {
            record.AddResultInfo(entry.strFileName, entry.nCheckResult, entry.strXbrlType,
                                 entry.strStyleVersion, entry.strCorporateName,
                                 entry.strFiscalYearFrom, entry.strFiscalYearTo,
                                 entry.strGenericCSV, entry.strDetailErrorInfo);
        }
        result = PROCESS_OK;
    } catch (...) {
        // Drops a partly copied list: if the third entry throws, the first two go as well, and a
        // failed record carries no entries.
        record.m_vecResultInfo.clear();
        CLCUtility::AddOtherExceptionErrorInfo();
        FACADE_LOG("CsvCheckToXbrl2", kUnexpected);
        // Read after the unexpected error has been added, so the text includes it.
        record.SetDetailErrorInfo(CLCUtility::GetError());
    }
    record.SetResult(result);
    return &record;
}
