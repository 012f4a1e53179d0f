/*
 * Loads the code lists for the statement kinds of a set of account books and answers look-ups by
 * element name or parent name. ReadCsvFile picks the file for each kind, ReadRows takes its rows
 * from a process-wide cache or the base CSV reader, and MakeMap indexes them. Look-ups find
 * nothing until that has run. A mutex guards the cache; the indexes belong to the object and have
 * no lock.
 */
#include "CLCKamokuCodeListCSV.h"

#include <list>
#include <memory>
#include <mutex>

#include "CLCAccountBook2.h"
#include "CLCFileIdentity.h"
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

using Rows = CLCKamokuCodeListCSV::Rows;

// The rows of the code lists read in this process, kept by path while the file keeps its
// identity, size and modification time (a changed file is read again): every statement file of
// a folder consults the same lists. At most kMaxKeptLists, each from a file of at most
// kMaxKeptFileBytes (a larger one is read for every use); the least recently used first out.
constexpr size_t kMaxKeptLists = 32;
constexpr off_t kMaxKeptFileBytes = 4 * 1024 * 1024;

struct KeptList {
    std::string path;
    CLCFileIdentity identity;
    std::shared_ptr<const Rows> rows;
};

struct KeptLists {
    std::mutex mutex;
    std::list<KeptList> lists;  // most recently used first
};

KeptLists& TheKeptLists() {
    // Never destroyed: a check may still run while the process exits.
    static KeptLists* kept = new KeptLists;
    return *kept;
}

std::shared_ptr<const Rows> FindKeptRows(const std::string& path, const CLCFileIdentity& identity) {
    KeptLists& kept = TheKeptLists();
    const std::lock_guard<std::mutex> lock(kept.mutex);
    for (auto it = kept.lists.begin(); it != kept.lists.end(); ++it) {
        if (it->path == path && it->identity == identity) {
            // Moving the hit to the front keeps the list in order of use; splice leaves the
            // iterator valid, so it->rows still names the same entry.
            kept.lists.splice(kept.lists.begin(), kept.lists, it);
            // The caller shares ownership, so the rows stay alive if another thread evicts the
            // entry.
            return it->rows;
        }
    }
    return nullptr;
}

void KeepRows(const std::string& path, const CLCFileIdentity& identity,
              std::shared_ptr<const Rows> rows) {
    KeptLists& kept = TheKeptLists();
    const std::lock_guard<std::mutex> lock(kept.mutex);
    // Removes the stale entry of a changed file, and also the duplicate when two threads both
    // missed and read the same file.
    kept.lists.remove_if([&](const KeptList& list) { return list.path == path; });
    kept.lists.push_front(KeptList{path, identity, std::move(rows)});
    if (kept.lists.size() > kMaxKeptLists) {
        kept.lists.pop_back();
    }
}
}  // namespace

CLCKamokuCodeListCSV::CLCKamokuCodeListCSV() {
    InitMembers();
    init();
}

// InitMembers leaves this table alone, so filling it once in the constructor is enough.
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

// Kind K and name Cash give K_Cash. MakeMap puts this key into the child entries; look-ups go by
// kind and then by name.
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
            const std::string path = CLCMacOSNative::appendFilePath(folder, fileName->second);
            std::shared_ptr<const Rows> rows = ReadRows(path);
            if (rows == nullptr || !MakeMap(kind, *rows)) {
                return false;
            }
        }
        return true;
    } catch (...) {
        return Fail(__LINE__, kFunction);
    }
}

std::shared_ptr<const CLCKamokuCodeListCSV::Rows> CLCKamokuCodeListCSV::ReadRows(
    const std::string& path) {
    CLCFileIdentity identity;
    // Taken before the read: if the file changes meanwhile, its rows are kept under the old
    // identity and the next look-up misses.
    const bool known = CLCFileIdentity::Of(path, identity);
    if (known) {
        if (auto rows = FindKeptRows(path, identity)) {
            return rows;
        }
    }
    // The qualified call resets only the base reader; this class's own InitMembers would drop the
    // lists already loaded for other kinds.
    CLCCsvFile::InitMembers();
    if (!CLCCsvFile::ReadCsvFile(path.c_str())) {
        return nullptr;
    }
    auto rows = std::make_shared<Rows>();
    rows->reserve(GetLineCount());
    for (auto row = GetCsvLineItelator(); row != GetCsvLineEndItelator(); ++row) {
        // Reader rows are views into its text, which the next read replaces, so the fields are
        // copied into strings.
        rows->push_back((*row).ToStrings());
    }
    if (known && identity.size <= kMaxKeptFileBytes) {
        KeepRows(path, identity, rows);
    }
    return rows;
}

bool CLCKamokuCodeListCSV::MakeMap(const std::string& kind, const Rows& rows) {
    constexpr const char* kFunction = "CLCKamokuCodeListCSV::MakeMap";
    try {
        // rowByName points into this stored copy rather than the argument, whose rows may be
        // evicted and freed after the call.
        const Rows& stored = m_mapKindRows.try_emplace(kind, rows).first->second;
        auto& rowByName = Get(m_mapRowByKey, kind);
        auto& childLists = Get(m_mapChildList, kind);
        for (const Row& row : stored) {
            if (row.empty()) {
                return Fail(__LINE__, kFunction);
            }
            const std::string key = generateKey(kind, row[0]);
            // The first row with a name wins the look-up; a later duplicate is still added to its
            // parent's children.
            rowByName.try_emplace(row[0], &row);
            if (row.size() < 6) {
                return Fail(__LINE__, kFunction);
            }
            // Column index 5 names the parent. An empty one makes no child entry, so such a row
            // needs no column index 7.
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

// The pointer aims into the stored rows and holds until they are cleared. An unknown kind and an
// unknown name both give null.
const CLCKamokuCodeListCSV::Row* CLCKamokuCodeListCSV::FindRow(std::string_view kind,
                                                               std::string_view name) const {
    const auto* rows = Find(m_mapRowByKey, kind);
    if (rows == nullptr) {
        return nullptr;
    }
    const auto found = rows->find(name);
    return found == rows->end() ? nullptr : found->second;
}

// False also when the parent is known but has no children, since MakeMap makes a list only on the
// first child.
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
    const auto* lists = Find(m_mapChildList, kind);
    if (lists == nullptr) {
        return nullptr;
    }
    const auto found = lists->find(parentName);
    return found == lists->end() ? nullptr : &found->second;
}

// Never adds a kind, unlike Get, so look-ups can run on a const object.
template <typename Index>
const Index* CLCKamokuCodeListCSV::Find(const ByKind<Index>& byKind, std::string_view kind) {
    for (const auto& [name, index] : byKind) {
        if (name == kind) {
            return &index;
        }
    }
    return nullptr;
}

template <typename Index>
Index& CLCKamokuCodeListCSV::Get(ByKind<Index>& byKind, const std::string& kind) {
    for (auto& [name, index] : byKind) {
        if (name == kind) {
            return index;
        }
    }
    // Only a kind not seen before gets here; it starts with an empty index for MakeMap to fill.
    return byKind.emplace_back(kind, Index()).second;
}
