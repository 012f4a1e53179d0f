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

bool Fail(int64_t line, const char* function) {
    CLCUtility::AddOtherExceptionErrorInfo();
    CLCLog::OutputLog(kSource, line, function, xbrl::kUnexpectedException);
    return false;
}

constexpr int kMaxCheckedLayer = 5000;
}  // namespace

bool CLCAccountBookListBuilder2::AnalyzeFinancialStatement(const CLCFinancialStatementsCSV& csv,
                                                           std::string& corporateName,
                                                           std::string& fiscalYearFrom,
                                                           std::string& fiscalYearTo) {
    constexpr const char* kFunction = "CLCAccountBookListBuilder2::AnalyzeFinancialStatement";
    try {
        m_listAccountBook2.clear();
        CLCAccountBook2 book;
        std::vector<PendingItem> pending;
        pending.reserve(csv.GetLineCount());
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
                target = row[1];
            } else if (lineType == "A") {
                if (!pending.empty()) {
                    if (!commitAccountItemList(book, pending)) {
                        result = false;
                    }
                    pending.clear();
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
                if (row.size() < 5) {
                    CLCAccountItem2 item;
                    item.SetCsvData(&row, lineNo);  // the item's own failure first
                    return Fail(__LINE__, kFunction);
                }
                const auto fields = CLCAccountItem2::RowFields::Of(row);
                pending.push_back({fields, lineNo, CLCPublicFunction::DecimalPrefix(fields.layer)});
            }
        }
        const bool committed = commitAccountItemList(book, pending);
        return result && committed;
    } catch (...) {
        return Fail(__LINE__, kFunction);
    }
}

bool CLCAccountBookListBuilder2::commitAccountItemList(CLCAccountBook2& book,
                                                       const std::vector<PendingItem>& items) {
    CLCAccountBook2::Items top;
    const bool layered = ConstructLayeredAccountItems(items, top);
    if (!IntegrateBookData(book, top)) {
        throw std::runtime_error("statement could not be stored");
    }
    return layered;
}

bool CLCAccountBookListBuilder2::FindParents(const std::vector<PendingItem>& items,
                                             std::vector<Placement>& placements, size_t& topCount) {
    // The top level stands for layer 1: an item of layer 1 or less is a top-level item that
    // never receives children. `open` holds the items still open for children, innermost last;
    // the stack, not the call depth, follows the layers.
    constexpr int kTopLayer = 1;
    struct Open {
        size_t position;
        int layer;
    };
    std::vector<Open> open;
    bool result = true;
    placements.assign(items.size(), Placement{});
    topCount = 0;
    for (size_t position = 0; position < items.size(); ++position) {
        const int layer = items[position].layer;
        while (!open.empty() && open.back().layer >= layer) {
            open.pop_back();
        }
        const int layerAbove = open.empty() ? kTopLayer : open.back().layer;
        if (layerAbove < layer && layer >= 2 && layer <= kMaxCheckedLayer &&
            layer != layerAbove + 1) {
            CLCUtility::AddCsvErrorInfo(items[position].lineNo, 4, "HCL8270E");
            result = false;
        }
        if (open.empty()) {
            ++topCount;
        } else {
            placements[position].parent = open.back().position;
            ++placements[open.back().position].childCount;
        }
        if (layerAbove < layer) {
            open.push_back({position, layer});
        }
    }
    return result;
}

bool CLCAccountBookListBuilder2::ConstructLayeredAccountItems(const std::vector<PendingItem>& items,
                                                              CLCAccountBook2::Items& top) {
    std::vector<Placement> placements;
    size_t topCount = 0;
    const bool result = FindParents(items, placements, topCount);
    // Room for every child first, so that no item moves once made.
    top.clear();
    top.reserve(topCount);
    // One text for the texts of all items.
    size_t textSize = 0;
    for (const PendingItem& pending : items) {
        textSize += pending.fields.TextSize();
    }
    CLCAccountItem2::TextBuffer buffer(textSize);
    for (size_t position = 0; position < items.size(); ++position) {
        Placement& placement = placements[position];
        CLCAccountItem2* parent =
            placement.parent == kTop ? nullptr : placements[placement.parent].item;
        CLCAccountItem2& item = parent == nullptr ? top.emplace_back() : parent->NewChild();
        const PendingItem& pending = items[position];
        item.SetCsvData(pending.fields, pending.lineNo, pending.layer, buffer);
        if (parent != nullptr) {
            item.SetParentSbjId(*parent);
        }
        item.ReserveChildren(placement.childCount);
        placement.item = &item;
    }
    return result;
}

bool CLCAccountBookListBuilder2::IntegrateBookData(CLCAccountBook2& book,
                                                   CLCAccountBook2::Items& items) {
    try {
        // The stored statement takes the items over; the working statement keeps its kind.
        m_listAccountBook2.push_back(book);
        if (!m_listAccountBook2.back().SetAccountItems(std::move(items))) {
            m_listAccountBook2.pop_back();
            return false;
        }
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
                result = false;
            }
        }
        return result;
    } catch (...) {
        return Fail(__LINE__, "CLCAccountBookListBuilder2::SetPropertyAfterLayered");
    }
}
