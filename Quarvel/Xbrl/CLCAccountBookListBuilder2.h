#pragma once

#include <list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "CLCAccountBook2.h"
#include "CLCAccountBookListBuilder.h"
#include "CLCCsvFile.h"

class CLCFinancialStatementsCSV;
class CLCKamokuCodeListCSV;

// Turns the rows of a statement file into statements whose items are layered into trees by
// their layer numbers, taking the three header values on the way.
//
// Calling order: AnalyzeFinancialStatement, GetAccountBook2 (to load the code lists),
// SetPropertyAfterLayered, GetAccountBook2 again.
class CLCAccountBookListBuilder2 : public CLCAccountBookListBuilder {
public:
    using Books = std::list<CLCAccountBook2>;

    CLCAccountBookListBuilder2() = default;
    ~CLCAccountBookListBuilder2() override = default;

    // The out texts are written only when the file holds the matching header row.
    bool AnalyzeFinancialStatement(const CLCFinancialStatementsCSV& csv, std::string& corporateName,
                                   std::string& fiscalYearFrom, std::string& fiscalYearTo);
    Books GetAccountBook2() const { return m_listAccountBook2; }
    // The statements themselves, for callers that only read them.
    const Books& AccountBooks() const { return m_listAccountBook2; }
    // Hands the statements over (a statement of thousands of items is not copied); the builder
    // holds none afterwards.
    Books TakeAccountBooks() { return std::move(m_listAccountBook2); }
    bool SetPropertyAfterLayered(const CLCKamokuCodeListCSV& codeList);

    // A title row: at least five columns, column 1 filled, columns 2 to 5 empty. Throws
    // std::out_of_range for a row too short to tell (the callers' generic error). Inline: both
    // structure passes and the builder ask it of every row.
    static bool isColumnSBJ(const CLCCsvFile::Row& row) {
        if (row.empty()) {
            throw std::out_of_range("empty row");
        }
        if (row[0].empty()) {
            return false;
        }
        for (size_t column = 1; column <= 4; ++column) {
            if (column >= row.size()) {
                throw std::out_of_range("row too short for the title test");
            }
            if (!row[column].empty()) {
                return false;
            }
        }
        return true;
    }

    // An item row of the statement being read, before it is layered.
    struct PendingItem {
        CLCAccountItem2::RowFields fields;
        int lineNo = 0;
        int layer = 0;
    };

    bool commitAccountItemList(CLCAccountBook2& book, const std::vector<PendingItem>& items);
    // Builds the statement's tree in place: every item is made where it stays (no item is moved)
    // and each list of children is allocated once. False (HCL8270E) where a layer is skipped.
    bool ConstructLayeredAccountItems(const std::vector<PendingItem>& items,
                                      CLCAccountBook2::Items& top);
    virtual bool IntegrateBookData(CLCAccountBook2& book, CLCAccountBook2::Items& items);

private:
    static constexpr size_t kTop = static_cast<size_t>(-1);
    // Where a pending item goes in the tree.
    struct Placement {
        size_t parent = kTop;  // the pending item it is a child of; kTop: a top-level item
        size_t childCount = 0;
        CLCAccountItem2* item = nullptr;  // once made
    };
    // Each item's parent and the children of each; false (HCL8270E) where a layer is skipped.
    static bool FindParents(const std::vector<PendingItem>& items,
                            std::vector<Placement>& placements, size_t& topCount);

    Books m_listAccountBook2;
};
