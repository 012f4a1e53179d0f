#include "CLICsvConvXML.h"

#include <mutex>
#include <optional>
#include <string>

#include "CLCCheckScope.h"
#include "CLCCsvConvXML.h"
#include "CLCMacOSNative.h"
#include "Xbrl/CLCXbrlResult.h"

namespace {
// One call at a time in the whole process: the library keeps its error list, records and reading
// state process-wide, so a call from any other thread waits here for the running one to end.
std::mutex& CallLock() {
    static std::mutex lock;
    return lock;
}

// The call frame shared by the five operations: the process-wide lock, a fresh record, one
// facade object for the call, and nothing escaping. `call` runs the facade operation and copies
// its record.
template <typename Record, typename Call>
std::unique_ptr<Record> RunInFrame(Call call) {
    std::unique_lock<std::mutex> hold(CallLock(), std::defer_lock);
    try {
        hold.lock();
    } catch (...) {
        return nullptr;
    }
    std::unique_ptr<Record> record;
    try {
        record = std::make_unique<Record>();
        record->initialize();
    } catch (...) {
        return nullptr;
    }
    std::unique_ptr<CLCCsvConvXML> facade;
    const CLCCheckScope check;
    try {
        facade = std::make_unique<CLCCsvConvXML>();
        call(*facade, *record);
    } catch (...) {
        // The record keeps what was filled so far.
    }
    try {
        facade.reset();
    } catch (...) {
    }
    return record;
}

void CopyResult(const CLCCsvConvResultXML* from, CLICsvConvResultXML& to, bool withConformity) {
    if (from == nullptr) {
        return;
    }
    to.Result = from->GetResult();
    to.DetailErrorInfo = from->GetDetailErrorInfo();
    if (withConformity) {
        to.Conformity = from->GetConformity();
    }
}
// Entry i of the facade's record becomes element i of every array; the file name shows only its
// last path component. Filled aside and moved in, so the arrays never differ in length.
void CopyXbrlResult(const CLCXbrlResult* from, CLICsvConvXbrlResultXML& to) {
    if (from == nullptr) {
        return;
    }
    CLICsvConvXbrlResultXML filled;
    filled.initialize();
    filled.Result = from->GetResult();
    filled.DetailErrorInfo = from->GetDetailErrorInfo();
    filled.XbrlCsvFileCount = from->GetCsvFileCount();
    for (int64_t i = 0; i < from->GetCsvFileCount(); ++i) {
        filled.CsvFileNameArray.push_back(
            CLCMacOSNative::getLastPathComponent(from->GetFileName(i), true));
        filled.CheckResultArray.push_back(std::to_string(from->GetCheckResult(i)));
        filled.XbrlTypeArray.push_back(from->GetXbrlType(i));
        filled.StyleVersionArray.push_back(from->GetStyleVersion(i));
        filled.CorporateNameArray.push_back(from->GetCorporateName(i));
        filled.FiscalYearFromArray.push_back(from->GetFiscalYearFrom(i));
        filled.FiscalYearToArray.push_back(from->GetFiscalYearTo(i));
        filled.GenericCSVArray.push_back(from->GetGenericCSV(i));
        filled.DetailErrorInfoArray.push_back(from->GetDetailErrorInfo(i));
    }
    to = std::move(filled);
}
}  // namespace

std::unique_ptr<CLICsvConvResultXML> CLICsvConvXML::CsvCheckToDetailAccountTitle(
    const char* csvPath, const char* styleVersion) {
    return RunInFrame<CLICsvConvResultXML>([&](CLCCsvConvXML& facade, auto& record) {
        CopyResult(facade.CsvCheckToDetailAccountTitle(csvPath, styleVersion), record, false);
    });
}

std::unique_ptr<CLICsvConvResultXML> CLICsvConvXML::CsvCheckToDetailAccountTitle2(
    const char* csvPath, const char* styleVersion) {
    return RunInFrame<CLICsvConvResultXML>([&](CLCCsvConvXML& facade, auto& record) {
        CopyResult(facade.CsvCheckToDetailAccountTitle2(csvPath, styleVersion), record, true);
    });
}

std::unique_ptr<CLICsvConvResultXML> CLICsvConvXML::CsvCheckToAppendedTable(
    const char* csvPath, const char* styleVersion) {
    return RunInFrame<CLICsvConvResultXML>([&](CLCCsvConvXML& facade, auto& record) {
        CopyResult(facade.CsvCheckToAppendedTable(csvPath, styleVersion), record, true);
    });
}

std::unique_ptr<CLICsvConvResultXML> CLICsvConvXML::CsvWrite(const char* path,
                                                             const char* writeData) {
    return RunInFrame<CLICsvConvResultXML>([&](CLCCsvConvXML& facade, auto& record) {
        // The facade takes Windows-31J bytes; a text without a Windows-31J form arrives as null.
        std::optional<std::string> sjis;
        if (writeData != nullptr) {
            sjis = CLCMacOSNative::encodeSJIS(writeData);
        }
        CopyResult(facade.CsvWrite(path, sjis ? sjis->c_str() : nullptr), record, false);
    });
}

std::unique_ptr<CLICsvConvXbrlResultXML> CLICsvConvXML::CsvCheckToXbrl2(const char* folderPath,
                                                                        const char* styleVersion) {
    return RunInFrame<CLICsvConvXbrlResultXML>([&](CLCCsvConvXML& facade, auto& record) {
        CopyXbrlResult(facade.CsvCheckToXbrl2(folderPath, styleVersion), record);
    });
}
