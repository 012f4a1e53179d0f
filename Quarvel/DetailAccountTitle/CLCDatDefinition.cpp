/*
 * Turns the report definitions of the current style version into trees of checks and runs the
 * records of a CSV file through them. CreateValidDefinition has to come first, since ValidateCsv
 * skips a record for which no root is held. Roots and their cache keys sit in two vectors that
 * share an index. A finished tree goes back to the cache when the roots are cleared or the object
 * is destroyed.
 */
#include "CLCDatDefinition.h"

#include "CLCDOMParser.h"
#include "CLCDatConvertInfo.h"
#include "CLCDatFailure.h"
#include "CLCDatITData.h"
#include "CLCLog.h"

namespace {
constexpr const char* kSourceFile = "DetailAccountTitle/CLCDatDefinition";
}

CLCDatDefinition::~CLCDatDefinition() {
    // An exception leaving a destructor would end the program, so a failed hand-back is dropped
    // here.
    try {
        ClearVecRootNode();
    } catch (...) {
    }
}

void CLCDatDefinition::ClearVecRootNode() {
    // The members are emptied before the first hand-back, so an exception midway leaves no
    // half-moved entries behind.
    Roots roots = std::move(m_vecRootNodes);
    std::vector<CLCDatReportCache::Key> keys = std::move(m_vecRootKeys);
    m_vecRootNodes.clear();
    m_vecRootKeys.clear();
    for (std::size_t i = 0; i < roots.size() && i < keys.size(); ++i) {
        CLCDatReportCache::GiveBack(std::move(keys[i]), std::move(roots[i]));
    }
}

int CLCDatDefinition::CreateValidDefinition(const std::map<std::string, ReportAttr_t>& formatKubun,
                                            CLCDOMParser* document) {
    if (formatKubun.empty() || document == nullptr) {
        CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDatDefinition::CreateValidDefinition",
                          "引数エラー。定義情報作成に必要な情報が準備されていません。");
        return -1;
    }
    // Each report built overwrites this id, so with several format kinds the one last in key order
    // remains.
    m_strReportId.clear();
    m_pDocument = document;
    const std::string styleVersion =
        CLCDatConvertInfo::instance()->GetITData()->GetITData(ARGVALID_VR);
    for (const auto& entry : formatKubun) {
        if (CreateReport(entry.first, styleVersion) != 0) {
            return -1;
        }
    }
    return 0;
}

// Builds the root of the report whose "id" is the format kind.
int CLCDatDefinition::CreateReport(const std::string& formatKubun,
                                   const std::string& styleVersion) {
    CLCDOMParser* document = m_pDocument;
    // Only a shared definition stays the same document from one check to the next.
    CLCDatReportCache::Key key{document->GetSharedDefinition(), formatKubun, styleVersion};
    // A document that is not shared gives an expired handle, and its tree is then built anew.
    if (!key.document.expired()) {
        if (std::unique_ptr<CLCDatXMLDefReport> kept = CLCDatReportCache::Take(key)) {
            m_strReportId = kept->GetName();
            m_vecRootNodes.push_back(std::move(kept));
            m_vecRootKeys.push_back(std::move(key));
            return 0;
        }
    }
    // The document has one cursor, which the previous report left elsewhere, so each search starts
    // again from the root.
    if (document->MoveRoot() != 0 || document->MoveFirstChild() != 0) {
        return -1;
    }
    bool found = false;
    do {
        if (document->GetNodeName() == "report" && document->GetAttribute("id") == formatKubun &&
            document->GetAttribute("reportVR") == styleVersion) {
            found = true;
            break;
        }
    } while (document->MoveNextSibling() == 0);
    if (!found) {
        return -1;
    }
    // Both ids must be read before the cursor moves down to the items.
    m_strReportId = document->GetAttribute("reportId");

    auto report = std::make_unique<CLCDatXMLDefReport>();
    report->Initialize(m_strReportId, document->GetAttribute("id"));
    if (document->MoveFirstChild() == 0) {
        bool broken = false;
        do {
            if (document->GetNodeName() != "item") {
                // In a do-while loop, continue still evaluates the condition, so the cursor moves
                // on to the next sibling.
                continue;
            }
            auto node = CLCDatXMLDefineNode::CreateNode(document);
            if (CLCDatXMLDefineNode::LocateValidNode(report.get(), std::move(node), -1) != 0) {
                broken = true;
                break;
            }
        } while (document->MoveNextSibling() == 0);
        // Undoes the step down to the items, for a broken hierarchy too. A report without children
        // skips this block and becomes a root without item checks.
        document->MoveParent();
        if (broken) {
            CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDatDefinition::CreateValidDefinition",
                              "定義体の帳票タグ階層定義が不正です。");
            return -1;
        }
    }
    m_vecRootNodes.push_back(std::move(report));
    // Pushed right after its root to keep the indexes of both vectors equal.
    m_vecRootKeys.push_back(std::move(key));
    return 0;
}

CLCDatXMLDefReport* CLCDatDefinition::GetRootNode(const Roots& roots,
                                                  std::string_view formatKubun) {
    for (const auto& root : roots) {
        // A substring match, not equality: a root with id "B1" also serves the format kind "AB12".
        if (formatKubun.find(root->GetId()) != std::string::npos) {
            return root.get();
        }
    }
    return nullptr;
}

int CLCDatDefinition::ValidateCsv(CLCDatCsvFile* csv) {
    if (csv == nullptr) {
        CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDatDefinition::ValidateCsv",
                          "引数エラー。CSVチェックに必要な情報が準備されていません。");
        throw CLCDatFailure{};
    }
    try {
        const int64_t records = csv->GetRecordCount();
        // Bit 0 of the type case: set in 0x0101 and 0x0401, clear in 0x0202, so return schedules
        // skip the first pass.
        const bool breakdown = CLCDatConvertInfo::instance()->GetITData()->IsUtiwakeOn();
        // Total rows first: the first failing one ends the check.
        if (breakdown) {
            for (int64_t row = 0; row < records; ++row) {
                // "0" in column 1 marks a detail row. With "0", "0", "1" in three valid records,
                // this pass checks just row 2.
                if (!csv->IsValidRecord(row) || csv->GetItemView(row, 1) == "0") {
                    continue;
                }
                CLCDatXMLDefReport* root = GetRootNode(m_vecRootNodes, csv->GetItemView(row, 0));
                if (root != nullptr && root->ValidateCsvOfGoukei(csv, row) != 0) {
                    return -1;
                }
            }
        }
        int result = 0;
        for (int64_t row = 0; row < records; ++row) {
            if (!csv->IsValidRecord(row)) {
                continue;
            }
            CLCDatXMLDefReport* root = GetRootNode(m_vecRootNodes, csv->GetItemView(row, 0));
            if (root != nullptr && root->ValidateCsv(csv, row) != 0) {
                // Unlike the first pass, this one goes on after a failure, so the remaining
                // records are still checked.
                result = -1;
            }
        }
        return result;
    } catch (...) {
        // Whatever was raised inside, a CLCDatFailure included, is logged and leaves as a new
        // CLCDatFailure; -1 is kept for failed checks.
        CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDatDefinition::ValidateCsv",
                          "想定外エラーが発生しました。");
        throw CLCDatFailure{};
    }
}
