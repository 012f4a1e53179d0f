#include "CLICsvConvXML.h"

#include <optional>
#include <string>

#include "CLCCsvConvXML.h"
#include "CLCMacOSNative.h"

namespace {
// The call frame shared by the five operations: a fresh record, one facade object for the call,
// and nothing escaping. `call` runs the facade operation and copies its record.
template <typename Record, typename Call>
std::unique_ptr<Record> RunInFrame(Call call) {
    std::unique_ptr<Record> record;
    try {
        record = std::make_unique<Record>();
        record->initialize();
    } catch (...) {
        return nullptr;
    }
    std::unique_ptr<CLCCsvConvXML> facade;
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
    return RunInFrame<CLICsvConvXbrlResultXML>([&](CLCCsvConvXML& facade, auto& /*record*/) {
        // The financial-statement driver fills the record from the facade's result here.
        facade.CsvCheckToXbrl2(folderPath, styleVersion);
    });
}
