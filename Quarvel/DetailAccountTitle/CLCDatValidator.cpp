/*
 * Builds a list of check items and runs it over a CSV record or a single value. One Initialize
 * reads a fixed table chosen by argument kind; the other walks the "valid" elements below the
 * document's current element, and SetUpOuter adds the "outer" conditions found below each. Both
 * empty the list before building, so a validator can be set up again. The document's position is
 * shared with the caller, so a step down to the children is undone through LeaveChildren when the
 * walk ends or a definition is refused.
 */
#include "CLCDatValidator.h"

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "CLCDOMParser.h"
#include "CLCDatFailure.h"
#include "CLCDatValidStyleVersion.h"
#include "CLCLog.h"
#include "CLCPublicFunction.h"

namespace {
constexpr const char* kSourceFile = "DetailAccountTitle/CLCDatValidator";

// One check of an argument. The pointers refer to string literals, so copied rows stay valid.
struct ArgValidRow {
    const char* szId;
    const char* szParam;
    CLCDatMessage_t nMessage;
};

// The argument validation tables. Every row checks the whole value (column -1); the rows run in
// order and stop at the first failure.
constexpr ArgValidRow CsvValidTable[] = {
    {"exist", "", 1},          // HCL9210E
    {"extension", ".csv", 0},  // HCL9370E
    {"existpath", "file", 3},  // HCL9230E
};
constexpr ArgValidRow PropFolderTable[] = {
    {"exist", "", 11},         // HCL9950E
    {"existpath", "dir1", 4},  // HCL9240E
};
constexpr ArgValidRow VRValidTable[] = {
    {"exist", "", 5},         // HCL9250E
    {"styleversion", "", 5},  // HCL9250E
};
// There is no "existpath" row here, so a file that does not exist yet is not refused for that.
constexpr ArgValidRow CsvWriteValidTable[] = {
    {"exist", "", 1},           // HCL9210E
    {"extension", ".csv", 25},  // HCL9370E
};

// N is deduced from the table, so tables of different lengths come back as one vector type.
template <std::size_t N>
std::vector<ArgValidRow> Rows(const ArgValidRow (&table)[N]) {
    return {table, table + N};
}

std::vector<ArgValidRow> TableOf(int64_t kind) {
    switch (kind) {
        case ARGVALID_CSV:
            return Rows(CsvValidTable);
        case ARGVALID_PROPFOLDER:
            return Rows(PropFolderTable);
        case ARGVALID_VR:
            return Rows(VRValidTable);
        case ARGVALID_CSVWRITE:
            return Rows(CsvWriteValidTable);
        default:
            // An unknown kind throws rather than giving an empty list, which would pass any value.
            CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDatValidator::Initialize",
                              "引数エラー。チェックパラメータ情報が不正です。");
            throw CLCDatFailure{};
    }
}

// The decimal attribute as a 0-based column, or `fallback` when it is not 1 or more; none for a
// value that is not a decimal number within the int range (a broken definition).
std::optional<int64_t> ColumnOf(const std::string& attribute, int64_t fallback) {
    const std::optional<int64_t> number =
        CLCPublicFunction::ParseDecimal(attribute, INT32_MIN, INT32_MAX);
    if (!number) {
        CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDatValidator::Initialize",
                          "定義体の列番号が正しくありません。");
        return std::nullopt;
    }
    // Definition columns count from 1, so "3" becomes 2; "0" and negative numbers take the
    // fallback.
    return *number >= 1 ? *number - 1 : fallback;
}

// Leaves the children of the current element; logs when the document refuses.
int LeaveChildren(CLCDOMParser* document) {
    if (document->MoveParent() != 0) {
        CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDatValidator::Initialize",
                          "定義体のDOM操作に失敗しました。");
        return -1;
    }
    return 0;
}
}  // namespace

int CLCDatValidator::Initialize(int64_t kind, const char* param) {
    Clear();
    for (const ArgValidRow& row : TableOf(kind)) {
        // szParam takes the place of the "value" attribute; table rows have no min or max.
        auto item = CLCDatValidItem::CreateItem(-1, row.szId, row.szParam, "", "", row.nMessage);
        if (!item) {
            CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDatValidator::Initialize",
                              "チェックアイテムが作成できません。");
            throw CLCDatFailure{};
        }
        // Only the style version item needs the path. A null param becomes an empty path, since a
        // std::string cannot be made from a null pointer.
        if (auto* styleVersion = dynamic_cast<CLCDatValidStyleVersion*>(item.get())) {
            styleVersion->SetDefinitionPath(param != nullptr ? param : "");
        }
        m_vecItems.push_back(std::move(item));
    }
    return 0;
}

// `column` is the fallback for "valid" elements whose own column is below 1. The list is complete
// only when 0 comes back; after a failure the items added so far remain.
int CLCDatValidator::Initialize(int64_t column, CLCDOMParser* document) {
    if (document == nullptr) {
        CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDatValidator::Initialize",
                          "引数エラー。定義体のDOMが存在しません。");
        return -1;
    }
    Clear();
    try {
        // No children means no checks, which counts as success, and there is no step down to undo.
        if (document->MoveFirstChild() != 0) {
            return 0;
        }
        do {
            // continue in a do-while jumps to the condition, so a skipped node still moves the
            // walk to the next sibling.
            if (document->GetNodeName() != "valid") {
                continue;
            }
            const CLCDatMessage_t message = DatMsgIndexOfCode(document->GetAttribute("message"));
            const std::optional<int64_t> itemColumn =
                ColumnOf(document->GetAttribute("column"), column);
            if (!itemColumn) {
                LeaveChildren(document);
                return -1;
            }
            auto item = CLCDatValidItem::CreateItem(
                *itemColumn, document->GetAttribute("id"), document->GetAttribute("value"),
                document->GetAttribute("min"), document->GetAttribute("max"), message);
            if (!item) {
                CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDatValidator::Initialize",
                                  "チェックアイテムが作成できません。");
                LeaveChildren(document);
                return -1;
            }
            // Runs while the document still stands on this "valid" element. The item joins the
            // list only afterwards, so one with incomplete conditions is freed on return.
            if (const int result = SetUpOuter(document, item.get()); result != 0) {
                LeaveChildren(document);
                return result;
            }
            m_vecItems.push_back(std::move(item));
        } while (document->MoveNextSibling() == 0);
        return LeaveChildren(document);
    } catch (...) {
        CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDatValidator::Initialize",
                          "validateの初期処理中にエラーが発生しました。");
        return -1;
    }
}

// Works one level below Initialize: on a refused condition it climbs back to the "valid" element,
// and Initialize then climbs once more.
int CLCDatValidator::SetUpOuter(CLCDOMParser* document, CLCDatValidItem* item) {
    if (document->MoveFirstChild() != 0) {
        return 0;
    }
    do {
        if (document->GetNodeName() != "outer") {
            continue;
        }
        // The fallback -1 marks an "outer" with no column of its own. It is skipped below, as a
        // condition does not inherit the item's column.
        const std::optional<int64_t> column = ColumnOf(document->GetAttribute("column"), -1);
        if (!column) {
            LeaveChildren(document);
            return -1;
        }
        if (*column < 0) {
            continue;
        }
        // The message was read from the "valid" element; a condition is built without one.
        auto outer = CLCDatValidItem::CreateItem(
            *column, document->GetAttribute("id"), document->GetAttribute("value"),
            document->GetAttribute("min"), document->GetAttribute("max"), kDatMsgNone);
        if (!outer) {
            CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDatValidator::SetUpOuter",
                              "外部条件アイテムが作成できません。");
            LeaveChildren(document);
            return -1;
        }
        // Called only for non-empty text, so the condition otherwise keeps the state it was
        // created with.
        if (const std::string noMsg = document->GetAttribute("nomsg"); !noMsg.empty()) {
            outer->SetNoMsg(noMsg);
        }
        item->AddOuterItem(std::move(outer));
    } while (document->MoveNextSibling() == 0);
    return LeaveChildren(document);
}

int CLCDatValidator::ValidateCsv(CLCDatCsvFile* csv, int64_t row, int64_t column) {
    if (csv == nullptr) {
        CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDatValidator::ValidateCsv",
                          "引数エラー。CSV格納情報が不正です。");
        throw CLCDatFailure{};
    }
    int result = 0;
    // Goes on after a failure so that the remaining items check the record too; a non-zero result
    // of an item becomes -1.
    for (auto& item : m_vecItems) {
        if (item->ValidateCell(csv, row, column) != 0) {
            result = -1;
        }
    }
    return result;
}

// The order of the items matters here: for ARGVALID_CSV a failing "extension" means that
// "existpath" is not run. An empty list returns 0.
int CLCDatValidator::Validate(const std::string& value, int64_t row, int64_t column) {
    for (auto& item : m_vecItems) {
        if (const int result = item->Validate(value, row, column); result != 0) {
            return result;
        }
    }
    return 0;
}
