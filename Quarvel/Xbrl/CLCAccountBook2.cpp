/*
 * Keeps a statement's item trees with their total node count, and completes the top-level items
 * from a code list under the kind held at that call.
 */
#include "CLCAccountBook2.h"

#include <vector>

#include "CLCLog.h"
#include "CLCUtility.h"
#include "CLCXbrlDefine.h"

bool CLCAccountBook2::SetAccountItems(Items items) {
    size_t count = 0;
    std::vector<const CLCAccountItem2*> pending;
    for (const auto& item : items) {
        pending.push_back(&item);
    }
    // An explicit stack walks the subtrees, so depth costs no recursion; one item with two
    // childless children counts 3.
    while (!pending.empty()) {
        const CLCAccountItem2* item = pending.back();
        pending.pop_back();
        ++count;
        for (auto child = item->GetChildrenBegin2(); child != item->GetChildrenEnd2(); ++child) {
            pending.push_back(&*child);
        }
    }
    // The move comes after the walk because pending held pointers into items.
    return SetAccountItems(std::move(items), count);
}

bool CLCAccountBook2::SetAccountItems(Items items, size_t itemCount) {
    m_listAccountItem2 = std::move(items);
    m_nItemCount = itemCount;
    return true;
}

bool CLCAccountBook2::SetDataWithProperty(const CLCKamokuCodeListCSV& codeList) {
    try {
        bool result = true;
        // A failed item only turns the result false; later items are still processed.
        for (auto& item : m_listAccountItem2) {
            if (!item.SetAttrFromKamokuListProperty(m_strBookTypeID, codeList)) {
                result = false;
            }
        }
        return result;
    } catch (...) {
        // An exception ends the loop, leaving the remaining items unprocessed.
        CLCUtility::AddOtherExceptionErrorInfo();
        CLCLog::OutputLog("Xbrl/CLCAccountBook2", __LINE__, "CLCAccountBook2::SetDataWithProperty",
                          xbrl::kUnexpectedException);
        return false;
    }
}
