/*
 * Reads a statement file once, row by row, and turns it into a list of statements whose items form
 * trees. Header rows go straight to the caller's texts, an A row starts a statement, and item rows
 * are only noted in a Layering until the next A row or the end of the file. Then
 * commitAccountItemList makes the items from the noted rows and stores them with a copy of the
 * working statement. SetPropertyAfterLayered works on the stored statements, so it has to come
 * after the reading.
 */
#include "CLCAccountBookListBuilder2.h"

#include <memory>
#include <stdexcept>

#include "CLCFinancialStatementsCSV.h"
#include "CLCKamokuCodeListCSV.h"
#include "CLCLog.h"
#include "CLCPublicFunction.h"
#include "CLCUtility.h"
#include "CLCXbrlDefine.h"

namespace {
constexpr const char* kSource = "Xbrl/CLCAccountBookListBuilder2";

// The line is a parameter because __LINE__ has to expand at the caller; the constant false lets a
// caller report and return in one statement.
bool Fail(int64_t line, const char* function) {
    CLCUtility::AddOtherExceptionErrorInfo();
    CLCLog::OutputLog(kSource, line, function, xbrl::kUnexpectedException);
    return false;
}

constexpr int kMaxCheckedLayer = 5000;
}  // namespace

// A skipped layer only turns the result false and reading goes on, so later statements are still
// checked. Other failures end the reading at once and leave the statements committed so far in the
// list.
bool CLCAccountBookListBuilder2::AnalyzeFinancialStatement(const CLCFinancialStatementsCSV& csv,
                                                           std::string& corporateName,
                                                           std::string& fiscalYearFrom,
                                                           std::string& fiscalYearTo) {
    constexpr const char* kFunction = "CLCAccountBookListBuilder2::AnalyzeFinancialStatement";
    try {
        m_listAccountBook2.clear();
        CLCAccountBook2 book;
        // The items of every statement view one copy of the reader's text.
        const std::string& csvText = csv.GetCSVData();
        const auto text =
            CLCAccountItem2::SharedText::Copy(csvText.data(), csvText.data() + csvText.size());
        Layering layering;
        layering.pending.reserve(csv.GetLineCount());
        bool result = true;
        int lastARow = 0;
        int lineNo = 0;
        for (auto it = csv.GetCsvLineItelator(); it != csv.GetCsvLineEndItelator(); ++it) {
            const CLCCsvFile::Row& row = *it;
            ++lineNo;
            if (row.empty()) {
                return Fail(__LINE__, kFunction);
            }
            const std::string_view lineType = row[0];
            if (lineType == "B" || lineType == "C1" || lineType == "C2") {
                if (row.size() < 2) {
                    return Fail(__LINE__, kFunction);
                }
                std::string& target = lineType == "B"    ? corporateName
                                      : lineType == "C1" ? fiscalYearFrom
                                                         : fiscalYearTo;
                // A repeated header row replaces the value of the one before.
                target = row[1];
            } else if (lineType == "A") {
                if (!layering.pending.empty()) {
                    if (!commitAccountItemList(book, csv, text, layering)) {
                        result = false;
                    }
                }
                // Even after a statement without items: the name of an earlier kind must not
                // pass for the title of an unknown one.
                book.InitMembers();
                if (!book.SetCsvData(&row, lineNo)) {
                    return Fail(__LINE__, kFunction);
                }
                lastARow = lineNo;
            } else if (isColumnSBJ(row)) {
                if (lineNo != 5 && lineNo != lastARow + 1) {
                    CLCUtility::AddCsvErrorInfo(lineNo, 1, "HCL9710E");
                    return false;
                }
                if (lineType != book.GetBookType()) {
                    CLCUtility::AddCsvErrorInfo(lineNo, 1, "HCL8030E");
                    return false;
                }
            } else {
                // A short row gets here only if an empty column 1 or a filled later column settled
                // the title test; otherwise isColumnSBJ has thrown and the catch below reports it.
                if (row.size() < 5) {
                    CLCAccountItem2 item;
                    item.SetCsvData(&row, lineNo);  // the item's own failure first
                    return Fail(__LINE__, kFunction);
                }
                FindParent(static_cast<uint32_t>(lineNo - 1),
                           CLCPublicFunction::DecimalPrefix(row[3]), layering);
            }
        }
        // No A row follows the last statement, so it is committed here, without the test for
        // pending items.
        const bool committed = commitAccountItemList(book, csv, text, layering);
        return result && committed;
    } catch (...) {
        return Fail(__LINE__, kFunction);
    }
}

bool CLCAccountBookListBuilder2::commitAccountItemList(CLCAccountBook2& book,
                                                       const CLCFinancialStatementsCSV& csv,
                                                       const CLCAccountItem2::SharedText& text,
                                                       Layering& layering) {
    for (const uint32_t rowIndex : layering.skippedLayerRows) {
        CLCUtility::AddCsvErrorInfo(static_cast<int>(rowIndex) + 1, 4, "HCL8270E");
    }
    // Both this flag and itemCount are taken before the lists they come from are emptied for the
    // next statement.
    const bool layered = layering.skippedLayerRows.empty();
    CLCAccountBook2::Items top;
    ConstructLayeredAccountItems(csv, text, layering, top);
    const size_t itemCount = layering.pending.size();
    layering.pending.clear();
    layering.open.clear();
    layering.topCount = 0;
    layering.skippedLayerRows.clear();
    if (!IntegrateBookData(book, top, itemCount)) {
        // Ends the whole reading: the catch in AnalyzeFinancialStatement adds the generic error
        // and returns false.
        throw std::runtime_error("statement could not be stored");
    }
    return layered;
}

// Layers 2, 3, 3, 2 give a top-level item with two children, then a second top-level item: the
// second 3 closes the first, and the last 2 closes everything open.
void CLCAccountBookListBuilder2::FindParent(uint32_t rowIndex, int layer, Layering& layering) {
    // The top level stands for layer 1: an item of layer 1 or less is a top-level item that
    // never receives children.
    constexpr int kTopLayer = 1;
    auto& open = layering.open;
    // Rows of the same or a deeper layer can take no more children; what is left on top is the
    // nearest shallower row.
    while (!open.empty() && open.back().layer >= layer) {
        open.pop_back();
    }
    const int layerAbove = open.empty() ? kTopLayer : open.back().layer;
    // Layer 4 directly under layer 2 is noted as skipped, yet still becomes a child of that row.
    // Layers below 2 or above kMaxCheckedLayer are not tested for a gap.
    if (layerAbove < layer && layer >= 2 && layer <= kMaxCheckedLayer && layer != layerAbove + 1) {
        layering.skippedLayerRows.push_back(rowIndex);
    }
    const auto position = static_cast<uint32_t>(layering.pending.size());
    uint32_t parent = Layering::kTop;
    if (open.empty()) {
        ++layering.topCount;
    } else {
        parent = open.back().position;
        ++layering.pending[parent].childCount;
    }
    layering.pending.push_back({rowIndex, layer, parent, 0, nullptr});
    // False only for a layer of 1 or less with nothing open, so a following layer 2 becomes a
    // top-level item too.
    if (layerAbove < layer) {
        open.push_back({position, layer});
    }
}

void CLCAccountBookListBuilder2::ConstructLayeredAccountItems(
    const CLCFinancialStatementsCSV& csv, const CLCAccountItem2::SharedText& text,
    Layering& layering, CLCAccountBook2::Items& top) {
    // The exact count keeps the list from growing later, which would move the items that
    // pending.item points to.
    top.reserve(layering.topCount);
    for (Layering::Pending& pending : layering.pending) {
        const CLCAccountItem2::RowFields fields =
            CLCAccountItem2::RowFields::Of(csv.GetRow(pending.rowIndex));
        const int lineNo = static_cast<int>(pending.rowIndex) + 1;
        CLCAccountItem2* item;
        if (pending.parent == Layering::kTop) {
            item = &top.emplace_back(fields, lineNo, pending.layer, text);
        } else {
            // A parent is always noted before its children, so its item has already been made.
            CLCAccountItem2& parent = *layering.pending[pending.parent].item;
            item = &parent.NewChild(fields, lineNo, pending.layer, text);
            item->SetParentSbjId(parent);
        }
        item->ReserveChildren(pending.childCount);
        pending.item = item;
    }
}

bool CLCAccountBookListBuilder2::IntegrateBookData(CLCAccountBook2& book,
                                                   CLCAccountBook2::Items& items,
                                                   size_t itemCount) {
    try {
        // The stored statement takes the items over; the working statement keeps its kind.
        m_listAccountBook2.push_back(book);
        if (!m_listAccountBook2.back().SetAccountItems(std::move(items), itemCount)) {
            // A refused statement is taken out again, so the list does not keep it without its
            // items.
            m_listAccountBook2.pop_back();
            return false;
        }
        // A list that was moved from need not be empty; this makes sure it is.
        items.clear();
        return true;
    } catch (...) {
        return Fail(__LINE__, "CLCAccountBookListBuilder2::IntegrateBookData");
    }
}

bool CLCAccountBookListBuilder2::SetPropertyAfterLayered(const CLCKamokuCodeListCSV& codeList) {
    try {
        bool result = true;
        for (auto& book : m_listAccountBook2) {
            if (!book.SetDataWithProperty(codeList)) {
                // The loop goes on, so the remaining statements are completed and their errors
                // reported as well.
                result = false;
            }
        }
        return result;
    } catch (...) {
        return Fail(__LINE__, "CLCAccountBookListBuilder2::SetPropertyAfterLayered");
    }
}
