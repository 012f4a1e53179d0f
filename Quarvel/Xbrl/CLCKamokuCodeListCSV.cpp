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
        auto& rowByName = m_mapRowByKey[kind];
        auto& childLists = m_mapChildList[kind];
        for (const Row& row : stored) {
            if (row.empty()) {
                return Fail(__LINE__, kFunction);
            }
            const std::string key = generateKey(kind, row[0]);
            rowByName.try_emplace(row[0], &row);
            if (row.size() < 6) {
                return Fail(__LINE__, kFunction);
            }
            if (row[5].empty()) {
                continue;
            }
            if (row.size() < 8) {
                return Fail(__LINE__, kFunction);
            }
            childLists[row[5]].push_back({key, row[0], row[7]});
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

const CLCKamokuCodeListCSV::Row* CLCKamokuCodeListCSV::FindRow(std::string_view kind,
                                                               std::string_view name) const {
    const auto rows = m_mapRowByKey.find(kind);
    if (rows == m_mapRowByKey.end()) {
        return nullptr;
    }
    const auto found = rows->second.find(name);
    return found == rows->second.end() ? nullptr : found->second;
}

bool CLCKamokuCodeListCSV::GetChildList(const std::string& kind, const std::string& parentName,
                                        std::vector<CHILD_ITEM>& children) const {
    children.clear();
    const std::vector<CHILD_ITEM>* found = FindChildList(kind, parentName);
    if (found == nullptr) {
        return false;
    }
    children = *found;
    return true;
}

const std::vector<CHILD_ITEM>* CLCKamokuCodeListCSV::FindChildList(
    std::string_view kind, std::string_view parentName) const {
    const auto lists = m_mapChildList.find(kind);
    if (lists == m_mapChildList.end()) {
        return nullptr;
    }
    const auto found = lists->second.find(parentName);
    return found == lists->second.end() ? nullptr : &found->second;
}
