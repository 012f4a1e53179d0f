#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "CLCCsvFile.h"

class CLCAccountBook2;

// A child element of a code list entry.
struct CHILD_ITEM {
    std::string strKey;       // kind "_" name
    std::string strName;      // code list column 1
    std::string strRequired;  // code list column 8; "1": the parent tuple requires the child
};

// The account code lists of the statement kinds of one statement file, indexed by kind and
// element name and by parent.
//
// Code list columns read here: 1 element name, 4 abstract flag, 5 "tuple" mark, 6 parent name,
// 8 required flag of a tuple's child. Every row has at least 6 columns, a row with a parent 8.
class CLCKamokuCodeListCSV : public CLCCsvFile {
public:
    // The code lists outlive the reader's text: their rows own their fields.
    using Row = std::vector<std::string>;
    using Rows = std::vector<Row>;

    CLCKamokuCodeListCSV();
    ~CLCKamokuCodeListCSV() override = default;

    using CLCCsvFile::ReadCsvFile;
    // Loads the code list of each statement's kind from folder; each kind is loaded once, so a
    // kind repeated in one file lists every child once. False at the first list that cannot be
    // loaded (the generic error is then in the error list).
    bool ReadCsvFile(const char* folder, const std::list<CLCAccountBook2>& books);
    bool ReadCsvFile(const std::string& folder, const std::list<CLCAccountBook2>& books) {
        return ReadCsvFile(folder.c_str(), books);
    }

    bool MakeMap(const std::string& kind, const Rows& rows);
    static std::string generateKey(const std::string& kind, const std::string& name);

    bool GetRow(const std::string& kind, const std::string& name, Row& row) const;
    // The row itself, or null: GetRow without the copy, for the checks that run per item.
    const Row* FindRow(std::string_view kind, std::string_view name) const {
        return FindRow(FindKind(kind), name);
    }
    // One kind's loaded list, for looking up many names in it without looking up the kind.
    struct KindIndex;
    // Null when the kind's list is not loaded.
    const KindIndex* FindKind(std::string_view kind) const { return Find(kind); }
    // FindRow in the kind's list (null: not loaded).
    static const Row* FindRow(const KindIndex* index, std::string_view name);
    bool GetChildList(const std::string& kind, const std::string& parentName,
                      std::vector<CHILD_ITEM>& children) const;
    // The children of the parent in list order, or null: GetChildList without the copy.
    const std::vector<CHILD_ITEM>* FindChildList(std::string_view kind,
                                                 std::string_view parentName) const;
    // Names the kind's loaded list among all lists indexed in this process (0: not loaded). A
    // row found under one serial stays valid for as long as a code list holding it does.
    uint64_t ListSerial(std::string_view kind) const;

    void InitMembers() override;

private:
    // Hashed by element name and looked up by a view of it: the checks look up every item.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };
    template <typename Value>
    using ByName = std::unordered_map<std::string, Value, NameHash, std::equal_to<>>;
    // One entry per statement kind (at most seven), found by comparing the short kind names.
    using ByKind = std::vector<std::shared_ptr<const KindIndex>>;

    // The index of the kind's code list file: built from the reader's rows, or as built before
    // while the file is unchanged. Null when it cannot be read or indexed (the generic error is
    // then in the error list).
    std::shared_ptr<const KindIndex> LoadIndex(const std::string& kind, const std::string& path);
    // Indexes the rows; null (with the generic error) for a row too short for its use.
    static std::shared_ptr<const KindIndex> BuildIndex(const std::string& kind, Rows rows);
    const KindIndex* Find(std::string_view kind) const;

    ByKind m_vecIndexByKind;
};

// One kind's list indexed. Built once from the rows of its file and shared, unchanged, by
// every code list that loads the same file while it stays the same.
struct CLCKamokuCodeListCSV::KindIndex {
    std::string kind;
    Rows rows;
    // The first row of each element name; points into rows.
    ByName<const Row*> rowByName;
    // The children of each parent element name.
    ByName<std::vector<CHILD_ITEM>> childLists;
    // The longest element name, and whether some name holds a hyphen: a company subject ID
    // (which always holds one, and is longer than its element name) is mostly not looked up.
    size_t longestName = 0;
    bool hyphenInNames = false;
    uint64_t serial = 0;
};
