#pragma once

#include <cstdint>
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

    // The item rows of the statement being read, each with the place it takes in the tree, and
    // the rows still open for children (innermost last: the stack, not the call depth, follows
    // the layers). The items are made when the statement is complete, each where it stays.
    struct Layering {
        static constexpr uint32_t kTop = UINT32_MAX;
        struct Pending {
            uint32_t rowIndex;
            int layer;
            uint32_t parent;  // the pending row it is a child of; kTop: a top-level item
            uint32_t childCount;
            CLCAccountItem2* item;  // once made
        };
        struct Open {
            uint32_t position;
            int layer;
        };
        std::vector<Pending> pending;
        std::vector<Open> open;
        uint32_t topCount = 0;
        std::vector<uint32_t> skippedLayerRows;  // reported when the statement is complete
    };

    // Makes and stores the statement read so far; false (HCL8270E for each) where a layer is
    // skipped.
    bool commitAccountItemList(CLCAccountBook2& book, const CLCFinancialStatementsCSV& csv,
                               const CLCAccountItem2::SharedText& text, Layering& layering);
    // Notes where the item row goes: under the nearest open row of a shallower layer.
    static void FindParent(uint32_t rowIndex, int layer, Layering& layering);
    // Makes the statement's items in place: every item is made where it stays and each list of
    // children is allocated once.
    static void ConstructLayeredAccountItems(const CLCFinancialStatementsCSV& csv,
                                             const CLCAccountItem2::SharedText& text,
                                             Layering& layering, CLCAccountBook2::Items& top);
    // Stores a copy of the statement with the items (itemCount with their subtrees).
    virtual bool IntegrateBookData(CLCAccountBook2& book, CLCAccountBook2::Items& items,
                                   size_t itemCount);

private:
    Books m_listAccountBook2;
};
