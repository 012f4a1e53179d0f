/*
 * Loads the code list of each statement kind, indexes it by element name and by parent, and
 * answers row and child lookups from those indexes. A load turns the kind into a file path, asks
 * the process-wide kept lists for a matching index, and reads and indexes the file only when there
 * is none. The finished index is held by shared pointer, both here and in the kept lists. Lookups
 * find nothing for a kind until ReadCsvFile or MakeMap has loaded it. The mutex covers the kept
 * lists alone, not the members of one object.
 */
#include "CLCKamokuCodeListCSV.h"

#include <algorithm>
#include <atomic>
#include <cstring>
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

// The indexed code lists of this process, kept by path while the file keeps its identity, size
// and modification time (a changed file is read and indexed again): every statement file of a
// folder consults the same lists. At most kMaxKeptLists, each from a file of at most
// kMaxKeptFileBytes (a larger one is read for every use); the least recently used first out.
constexpr size_t kMaxKeptLists = 32;
constexpr off_t kMaxKeptFileBytes = 4 * 1024 * 1024;

// The index is held untyped, and LoadIndex casts it back to KindIndex, so nothing else may be
// stored here. The shared pointer still destroys it as the type it was made with.
struct KeptList {
    std::string path;
    CLCFileIdentity identity;
    std::shared_ptr<const void> index;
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

// A hit moves its entry to the front, which keeps the list in order of use. The shared pointer is
// copied under the lock, so an entry pushed out later does not destroy the index the caller
// received.
std::shared_ptr<const void> FindKeptIndex(const std::string& path,
                                          const CLCFileIdentity& identity) {
    KeptLists& kept = TheKeptLists();
    const std::lock_guard<std::mutex> lock(kept.mutex);
    for (auto it = kept.lists.begin(); it != kept.lists.end(); ++it) {
        if (it->path == path && it->identity == identity) {
            kept.lists.splice(kept.lists.begin(), kept.lists, it);
            return it->index;
        }
    }
    return nullptr;
}

void KeepIndex(const std::string& path, const CLCFileIdentity& identity,
               std::shared_ptr<const void> index) {
    KeptLists& kept = TheKeptLists();
    const std::lock_guard<std::mutex> lock(kept.mutex);
    // An older entry of the same path goes first, so a path has at most one entry. Code lists that
    // still hold the old index keep it alive.
    kept.lists.remove_if([&](const KeptList& list) { return list.path == path; });
    kept.lists.push_front(KeptList{path, identity, std::move(index)});
    // A call adds at most one entry, so dropping one is enough: a 33rd path pushes out the entry
    // at the back.
    if (kept.lists.size() > kMaxKeptLists) {
        kept.lists.pop_back();
    }
}

// Never 0, never repeated: tells the indexes of one process apart.
uint64_t NextSerial() {
    static std::atomic<uint64_t> last{0};
    // The first number handed out is 1, which leaves 0 free for ListSerial to mean "not loaded".
    // The atomic step keeps two threads from getting the same number.
    return ++last;
}
}  // namespace

CLCKamokuCodeListCSV::CLCKamokuCodeListCSV() {
    InitMembers();
}

void CLCKamokuCodeListCSV::InitMembers() {
    CLCCsvFile::InitMembers();
    m_vecIndexByKind.clear();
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
            const xbrl::StatementKind* known = xbrl::FindStatementKind(kind);
            // Without a known kind there is no file name to build the path from.
            if (known == nullptr) {
                return Fail(__LINE__, kFunction);
            }
            if (Find(kind) != nullptr) {
                continue;  // already loaded for an earlier statement of the same kind
            }
            const std::string path = CLCMacOSNative::appendFilePath(folder, known->codeListFile);
            std::shared_ptr<const KindIndex> index = LoadIndex(kind, path);
            // Lists loaded for earlier books stay in the object, so false does not mean that it is
            // empty.
            if (index == nullptr) {
                return false;
            }
            m_vecIndexByKind.push_back(std::move(index));
        }
        return true;
    } catch (...) {
        return Fail(__LINE__, kFunction);
    }
}

std::shared_ptr<const CLCKamokuCodeListCSV::KindIndex> CLCKamokuCodeListCSV::LoadIndex(
    const std::string& kind, const std::string& path) {
    CLCFileIdentity identity;
    // The identity is taken before the read. A file replaced during the read is then kept under
    // its earlier identity, and a lookup with the newer one misses.
    const bool known = CLCFileIdentity::Of(path, identity);
    if (known) {
        auto kept = std::static_pointer_cast<const KindIndex>(FindKeptIndex(path, identity));
        // The child keys inside an index carry its kind, so an index built from the same path for
        // another kind cannot be used here.
        if (kept != nullptr && kept->kind == kind) {
            return kept;
        }
    }
    // The qualified call clears only the reader. The override in this class would also drop the
    // indexes of the kinds loaded before.
    CLCCsvFile::InitMembers();
    if (!CLCCsvFile::ReadCsvFile(path.c_str())) {
        return nullptr;
    }
    Rows rows;
    rows.reserve(GetLineCount());
    for (auto row = GetCsvLineItelator(); row != GetCsvLineEndItelator(); ++row) {
        // The fields are copied into strings because the reader is cleared before the index is
        // built.
        rows.push_back((*row).ToStrings());
    }
    CLCCsvFile::InitMembers();
    auto index = BuildIndex(kind, std::move(rows));
    // A list that could not be indexed is not kept, so the next use reads the file again. A file
    // of exactly the size limit is still kept.
    if (index != nullptr && known && identity.size <= kMaxKeptFileBytes) {
        KeepIndex(path, identity, index);
    }
    return index;
}

std::shared_ptr<const CLCKamokuCodeListCSV::KindIndex> CLCKamokuCodeListCSV::BuildIndex(
    const std::string& kind, Rows rows) {
    constexpr const char* kFunction = "CLCKamokuCodeListCSV::MakeMap";
    auto index = std::make_shared<KindIndex>();
    index->kind = kind;
    // The rows move to their final place before any pointer to them is taken. rowByName points
    // into this vector, so it must not be changed afterwards.
    index->rows = std::move(rows);
    index->serial = NextSerial();
    for (const Row& row : index->rows) {
        if (row.empty()) {
            Fail(__LINE__, kFunction);
            return nullptr;
        }
        // The first row of a name wins. A later row with the same name is not entered here, but it
        // can still add a child entry below.
        if (index->rowByName.try_emplace(row[0], &row).second) {
            index->longestName = std::max(index->longestName, row[0].size());
            index->hyphenInNames = index->hyphenInNames || row[0].find('-') != std::string::npos;
        }
        // One row that is too short rejects the whole list, even if the rows before it were
        // indexed.
        if (row.size() < 6) {
            Fail(__LINE__, kFunction);
            return nullptr;
        }
        if (row[5].empty()) {
            continue;
        }
        if (row.size() < 8) {
            Fail(__LINE__, kFunction);
            return nullptr;
        }
        // For kind "K", a row named "Cash" with parent "Assets" adds {"K_Cash", "Cash", row[7]}
        // under "Assets". The parent needs no row of its own, and children keep the order of the
        // file.
        index->childLists[row[5]].push_back({generateKey(kind, row[0]), row[0], row[7]});
    }
    return index;
}

bool CLCKamokuCodeListCSV::MakeMap(const std::string& kind, const Rows& rows) {
    try {
        if (Find(kind) != nullptr) {
            return true;  // a kind keeps the list it was loaded with
        }
        // BuildIndex takes its rows by value, so the index gets its own copy. With no path to file
        // it under, this index does not enter the kept lists.
        std::shared_ptr<const KindIndex> index = BuildIndex(kind, rows);
        if (index == nullptr) {
            return false;
        }
        m_vecIndexByKind.push_back(std::move(index));
        CLCCsvFile::InitMembers();
        return true;
    } catch (...) {
        return Fail(__LINE__, "CLCKamokuCodeListCSV::MakeMap");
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

const CLCKamokuCodeListCSV::Row* CLCKamokuCodeListCSV::FindRow(const KindIndex* index,
                                                               std::string_view name) {
    if (index == nullptr) {
        return nullptr;
    }
    // Both tests refuse a name without hashing it and cannot lose a match. If the longest name has
    // 40 characters and no name holds a hyphen, a name of 41 characters or one like "A-1" cannot
    // be in the list.
    if (name.size() > index->longestName ||
        (!index->hyphenInNames && name.find('-') != std::string_view::npos)) {
        return nullptr;
    }
    const auto found = index->rowByName.find(name);
    return found == index->rowByName.end() ? nullptr : found->second;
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
    const KindIndex* index = Find(kind);
    if (index == nullptr) {
        return nullptr;
    }
    const auto found = index->childLists.find(parentName);
    // The pointer leads into the shared index and must not be used once the last owner of that
    // index is gone. Null stands both for a kind not loaded and for a name without children.
    return found == index->childLists.end() ? nullptr : &found->second;
}

uint64_t CLCKamokuCodeListCSV::ListSerial(std::string_view kind) const {
    const KindIndex* index = Find(kind);
    return index == nullptr ? 0 : index->serial;
}

const CLCKamokuCodeListCSV::KindIndex* CLCKamokuCodeListCSV::Find(std::string_view kind) const {
    // Compared by hand: a kind is two letters, and every item looks its kind up.
    const auto same = [kind](const std::string& name) {
        if (name.size() != kind.size()) {
            return false;
        }
        for (size_t i = 0; i < kind.size(); ++i) {
            if (name[i] != kind[i]) {
                return false;
            }
        }
        return true;
    };
    // At most one entry can match, because ReadCsvFile and MakeMap both call Find before they add
    // a kind.
    for (const auto& index : m_vecIndexByKind) {
        if (same(index->kind)) {
            return index.get();
        }
    }
    return nullptr;
}
