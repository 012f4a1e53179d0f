// Constants shared by the financial-statement check: statement kinds, limits, error codes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace xbrl {

// Resource id of the folder holding the check definition, the code lists and "Lumbra.ini".
inline constexpr int kResourceFolderId = 1001;

// A folder, and a single file, may hold at most this many lines.
inline constexpr size_t kMaxLines = 5000;
// ... and at most this many bytes. Files are read only up to these limits: past either, the
// files still unexamined are answered with the line-limit entry (HCL9900E) unread.
inline constexpr uint64_t kMaxFolderBytes = uint64_t{64} << 20;

struct StatementKind {
    const char* id;            // two-letter kind, column 2 of an A row
    const char* japaneseName;  // what the statement's title row must read
    const char* codeListFile;  // account code list in the resource folder
};

// In the order the file-name check lists them.
inline constexpr std::array<StatementKind, 7> kStatementKinds{{
    {"BS", "貸借対照表", "kamokuCodeList_BS.csv"},
    {"PL", "損益計算書", "kamokuCodeList_PL.csv"},
    {"SC", "製造原価報告書", "kamokuCodeList_SC.csv"},
    {"SS", "株主資本等変動計算書", "kamokuCodeList_SS.csv"},
    {"SE", "社員資本等変動計算書", "kamokuCodeList_SE.csv"},
    {"SR", "損益金の処分表", "kamokuCodeList_SR.csv"},
    {"NT", "個別注記表", "kamokuCodeList_NT.csv"},
}};

// The kind entry of an id, or null.
inline const StatementKind* FindStatementKind(std::string_view id) {
    for (const auto& kind : kStatementKinds) {
        if (id == kind.id) {
            return &kind;
        }
    }
    return nullptr;
}

// Codes whose presence means a file's structure is too broken for its other errors to matter.
inline constexpr std::array<const char*, 23> generalChackErrorList{
    "HCL8020E", "HCL8030E", "HCL8040E", "HCL8050E", "HCL8210E", "HCL8220E", "HCL8240E", "HCL9080E",
    "HCL9160E", "HCL9290E", "HCL9400E", "HCL9710E", "HCL9720E", "HCL9750E", "HCL9760E", "HCL9770E",
    "HCL9780E", "HCL9790E", "HCL9840E", "HCL9850E", "HCL9860E", "HCL9870E", "HCL9890E"};

// Item types an account item may carry.
inline constexpr const char* kMonetaryItemType = "xbrli:monetaryItemType";
inline constexpr const char* kStringItemType = "xbrli:stringItemType";
inline constexpr const char* kEmptyItemType = "EMPTY";
inline constexpr const char* kInvalidItemType = "INVALID_TYPE";

// Type codes of column 3 of an item row.
inline constexpr const char* TYPE_MONETARY = "1";
inline constexpr const char* TYPE_STRING = "2";
inline constexpr const char* TYPE_TITLE = "T";

inline constexpr const char* kUnexpectedException = "予期せぬ例外が発生しました。";
inline constexpr const char* kUnexpectedError = "想定外エラーが発生しました。";

}  // namespace xbrl
