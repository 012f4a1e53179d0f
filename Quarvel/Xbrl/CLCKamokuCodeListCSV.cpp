#include "CLCKamokuCodeListCSV.h"

#include "CLCAccountBook2.h"
#include "CLCLog.h"
#include "CLCMacOSNative.h"
#include "CLCUtility.h"
#include "CLCXbrlDefine.h"

namespace {
constexpr const char* kSource = "Xbrl/CLCKamokuCodeListCSV";

bool Fail(int64_t line, const char* function) {
    CLCUtility::AddOtherExceptionErrorInfo();
    CLCLog::OutputLog(kSource, line, function, xbrl::kUnexpectedException);
    return false;
}
}  // namespace

CLCKamokuCodeListCSV::CLCKamokuCodeListCSV() {
    InitMembers();
    init();
}

void CLCKamokuCodeListCSV::init() {
    for (const auto& kind : xbrl::kStatementKinds) {
        m_mapKindFileName[kind.id] = kind.codeListFile;
    }
}

void CLCKamokuCodeListCSV::InitMembers() {
    CLCCsvFile::InitMembers();
    m_mapKindRows.clear();
    m_mapRowByKey.clear();
}

std::string CLCKamokuCodeListCSV::generateKey(const std::string& kind, const std::string& name) {
    return kind + "_" + name;
}

bool CLCKamokuCodeListCSV::ReadCsvFile(const char* folder,
                                       const std::list<CLCAccountBook2>& books) {
    constexpr const char* kFunction = "CLCKamokuCodeListCSV::ReadCsvFile";
    if (folder == nullptr) {
        return false;
    }
    try {
        for (const auto& book : books) {
            const std::string kind = book.GetBookTypeID();
            const auto fileName = m_mapKindFileName.find(kind);
            if (fileName == m_mapKindFileName.end()) {
                return Fail(__LINE__, kFunction);
            }
            if (m_mapKindRows.count(kind) != 0) {
                continue;  // already loaded for an earlier statement of the same kind
            }
            CLCCsvFile::InitMembers();
            const std::string path = CLCMacOSNative::appendFilePath(folder, fileName->second);
            if (!CLCCsvFile::ReadCsvFile(path.c_str())) {
                return false;
            }
            Rows rows;
            rows.reserve(GetLineCount());
            for (auto row = GetCsvLineItelator(); row != GetCsvLineEndItelator(); ++row) {
                rows.push_back((*row).ToStrings());
            }
            if (!MakeMap(kind, rows)) {
                return false;
            }
        }
        return true;
    } catch (...) {
        return Fail(__LINE__, kFunction);
    }
}

bool CLCKamokuCodeListCSV::MakeMap(const std::string& kind, const Rows& rows) {
    constexpr const char* kFunction = "CLCKamokuCodeListCSV::MakeMap";
    try {
        const Rows& stored = m_mapKindRows.try_emplace(kind, rows).first->second;
        for (const Row& row : stored) {
            if (row.empty()) {
                return Fail(__LINE__, kFunction);
            }
            const std::string key = generateKey(kind, row[0]);
            m_mapRowByKey.try_emplace(key, &row);
            if (row.size() < 6) {
                return Fail(__LINE__, kFunction);
            }
            if (row[5].empty()) {
                continue;
            }
            if (row.size() < 8) {
                return Fail(__LINE__, kFunction);
            }
            m_mapChildList[generateKey(kind, row[5])].push_back({key, row[0], row[7]});
        }
        CLCCsvFile::InitMembers();
        return true;
    } catch (...) {
        return Fail(__LINE__, kFunction);
    }
}

bool CLCKamokuCodeListCSV::GetRow(const std::string& kind, const std::string& name,
                                  Row& row) const {
    row.clear();
    const Row* found = FindRow(kind, name);
    if (found == nullptr) {
        return false;
    }
    row = *found;
    return true;
}

const CLCKamokuCodeListCSV::Row* CLCKamokuCodeListCSV::FindRow(const std::string& kind,
                                                               const std::string& name) const {
    const auto found = m_mapRowByKey.find(generateKey(kind, name));
    return found == m_mapRowByKey.end() ? nullptr : found->second;
}

bool CLCKamokuCodeListCSV::GetChildList(const std::string& kind, const std::string& parentName,
                                        std::vector<CHILD_ITEM>& children) const {
    children.clear();
    const auto found = m_mapChildList.find(generateKey(kind, parentName));
    if (found == m_mapChildList.end()) {
        return false;
    }
    children = found->second;
    return true;
}
