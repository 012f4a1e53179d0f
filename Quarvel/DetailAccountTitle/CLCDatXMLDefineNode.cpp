/*
 * Turns a definition element into a node with its column, row kind and optional validator, and
 * checks CSV rows through the tree of such nodes. CreateNode picks the class and initialises it,
 * and LocateValidNode hangs the finished node under a report. During validation a node runs its
 * own validator first and then passes the row on to its children. ValidateCsv goes on after a
 * failure, while ValidateCsvOfGoukei stops at the first failing child.
 */
#include "CLCDatXMLDefineNode.h"

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "CLCDOMParser.h"
#include "CLCDatConvertInfo.h"
#include "CLCDatCsvFile.h"
#include "CLCDatITData.h"
#include "CLCDatXMLDefDate.h"
#include "CLCDatXMLDefKubun.h"
#include "CLCDatXMLDefNormal.h"
#include "CLCLog.h"
#include "CLCPublicFunction.h"

namespace {
constexpr const char* kSourceFile = "DetailAccountTitle/CLCDatXMLDefineNode";

std::unique_ptr<CLCDatXMLDefineNode> NodeOfType(const std::string& type) {
    if (type == "Date")
        return std::make_unique<CLCDatXMLDefDate>();
    if (type == "Kubun")
        return std::make_unique<CLCDatXMLDefKubun>();
    if (type == "Normal")
        return std::make_unique<CLCDatXMLDefNormal>();
    // An unknown type is not an error; the element still becomes a plain node with its checks.
    return std::make_unique<CLCDatXMLDefineNode>();
}
}  // namespace

// Needs a non-null document standing on the item's element; CreateNode tests the pointer before
// calling.
int CLCDatXMLDefineNode::Initialize(CLCDOMParser* document) {
    m_strName = document->GetAttribute("id");
    // A column out of range is a broken definition, not a column to wrap round.
    const std::optional<int64_t> column =
        CLCPublicFunction::ParseDecimal(document->GetAttribute("column"), INT32_MIN, INT32_MAX);
    if (!column) {
        return -1;
    }
    // "3" is stored as 2, and "0" as -1.
    m_nColumn = *column >= 1 ? *column - 1 : -1;
    m_strMeisaiGoukei = document->GetAttribute("meisaiGoukei");
    // Without children m_pValidator stays null, and the validation methods skip it.
    if (!document->HasChild()) {
        return 0;
    }
    m_pValidator = std::make_unique<CLCDatValidator>();
    return m_pValidator->Initialize(m_nColumn, document);
}

std::unique_ptr<CLCDatXMLDefineNode> CLCDatXMLDefineNode::CreateNode(CLCDOMParser* document) {
    if (document == nullptr) {
        CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDatXMLDefineNode::CreateNode",
                          "引数エラー。定義体のDOMが存在しません。");
        return nullptr;
    }
    try {
        auto node = NodeOfType(document->GetAttribute("type"));
        // A failed or throwing Initialize ends at the shared log below, and the half-built node is
        // freed on the way.
        if (node->Initialize(document) == 0) {
            return node;
        }
    } catch (...) {
    }
    CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDatXMLDefineNode::CreateNode",
                      "想定外エラーが発生しました。");
    return nullptr;
}

// Takes over the node, which is freed if the report is null. `fail` is handed back as given, so it
// must be non-zero to be told from success.
int CLCDatXMLDefineNode::LocateValidNode(CLCDatXMLDefineNode* report,
                                         std::unique_ptr<CLCDatXMLDefineNode> node, int fail) {
    if (report == nullptr || !node) {
        CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDatXMLDefineNode::LocateValidNode",
                          "引数エラー。定義情報作成に必要な情報が準備されていません。");
        return fail;
    }
    report->m_vecChildren.push_back(std::move(node));
    return 0;
}

int CLCDatXMLDefineNode::ValidateCsv(CLCDatCsvFile* csv, int64_t row) {
    int result = 0;
    if (m_pValidator && m_pValidator->ValidateCsv(csv, row, -1) != 0) {
        CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDatXMLDefineNode::ValidateCsv",
                          m_strName.c_str());
        result = -1;
    }
    if (m_vecChildren.empty()) {
        return result;
    }
    // Breakdown statements check an item only on the rows of its row kind.
    const bool byRowKind = CLCDatConvertInfo::instance()->GetITData()->IsUtiwakeOn();
    // The row kind is read from column 1, once for all children. csv must not be null here.
    const std::string_view rowKind = csv->GetItemView(row, 1);
    for (auto& child : m_vecChildren) {
        // In this mode a child marked "1" is passed over on a row of kind "2", while an unmarked
        // child is checked whatever the row kind.
        if (byRowKind && !child->m_strMeisaiGoukei.empty() &&
            !SameText(child->m_strMeisaiGoukei, rowKind)) {
            continue;
        }
        if (child->ValidateCsv(csv, row) != 0) {
            result = -1;
        }
    }
    return result;
}

int CLCDatXMLDefineNode::ValidateCsvOfGoukei(CLCDatCsvFile* csv, int64_t row) {
    if (m_pValidator && m_pValidator->ValidateCsv(csv, row, -1) != 0) {
        CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDatXMLDefineNode::ValidateCsvOfGoukei",
                          m_strName.c_str());
        return -1;
    }
    for (auto& child : m_vecChildren) {
        // The child's mark alone decides here; the row's own kind is not compared at this level.
        if (child->m_strMeisaiGoukei == "1" && child->ValidateCsv(csv, row) != 0) {
            return -1;
        }
    }
    return 0;
}
