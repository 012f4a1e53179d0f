#include "CLCAccountBookListBuilder2.h"

#include <stdexcept>

#include "CLCFinancialStatementsCSV.h"
#include "CLCKamokuCodeListCSV.h"
#include "CLCLog.h"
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
        std::vector<CLCAccountItem2> pending;
        pending.reserve(csv.GetLineCount());  // room for every row: the items are never moved again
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
                CLCAccountItem2 item;
                if (!item.SetCsvData(&row, lineNo)) {
                    return Fail(__LINE__, kFunction);
                }
                pending.push_back(std::move(item));
            }
        }
        const bool committed = commitAccountItemList(book, pending);
        return result && committed;
    } catch (...) {
        return Fail(__LINE__, kFunction);
    }
}

bool CLCAccountBookListBuilder2::commitAccountItemList(CLCAccountBook2& book,
                                                       std::vector<CLCAccountItem2>& items) {
    CLCAccountItem2 root;
    root.SetLayerNo(1);
    size_t position = 0;
    const bool layered = ConstructLayeredAccountItems(items, root, position);
    CLCAccountBook2::Items children = root.ReleaseChildren2();
    if (!IntegrateBookData(book, children)) {
        throw std::runtime_error("statement could not be stored");
    }
    return layered;
}

bool CLCAccountBookListBuilder2::ConstructLayeredAccountItems(std::vector<CLCAccountItem2>& items,
                                                              CLCAccountItem2& parent,
                                                              size_t& position) {
    // The items still open for children, innermost last, below `parent`. An item is handed over
    // (moved, with its subtree) to the item above it once an item of its layer or a higher one
    // comes, so every item is moved once and the stack, not the call depth, follows the layers.
    std::vector<size_t> open;
    const auto layerAbove = [&]() {
        return open.empty() ? parent.GetLayerNo() : items[open.back()].GetLayerNo();
    };
    const auto closeInnermost = [&]() {
        CLCAccountItem2& item = items[open.back()];
        open.pop_back();
        CLCAccountItem2& above = open.empty() ? parent : items[open.back()];
        item.SetParentSbjId(above.GetSubjectId());
        bool added = false;
        above.SetChild(std::move(item), &added);
    };
    bool result = true;
    for (; position < items.size(); ++position) {
        CLCAccountItem2& current = items[position];
        const int layer = current.GetLayerNo();
        while (!open.empty() && items[open.back()].GetLayerNo() >= layer) {
            closeInnermost();
        }
        if (layerAbove() < layer) {
            if (layer >= 2 && layer <= kMaxCheckedLayer && layer != layerAbove() + 1) {
                CLCUtility::AddCsvErrorInfo(current.GetRowNo(), 4, "HCL8270E");
                result = false;
            }
            open.push_back(position);
        } else if (parent.GetLayerNo() == 1 && layer <= 1) {
            // Only the root has layer 1 as a parent; such an item never receives children.
            bool added = false;
            parent.SetChild(std::move(current), &added);
        } else {
            break;  // the item belongs to an ancestor of `parent`
        }
    }
    while (!open.empty()) {
        closeInnermost();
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
