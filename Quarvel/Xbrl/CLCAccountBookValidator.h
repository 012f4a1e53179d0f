#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "CLCValidItem.h"

class CLCDOMParser;

// The rules of one line type, in definition order.
class CLCAccountBookValidator {
public:
    CLCAccountBookValidator() = default;
    virtual ~CLCAccountBookValidator() = default;

    // Appends a rule for every `valid` child of the parser's `item` element; the parser returns
    // to the `item` element. False (with the generic error) when a rule cannot be made.
    bool MakeValidItems(CLCDOMParser* parser, const std::string& itemId);
    // Runs the rules in order; false at the first rule that fails without going on. A row that
    // lacks a rule's column is the generic error.
    bool DoCheck(const CLCCsvFile::Row& row, int lineNo);
    // Whether DoCheck would pass the row without reporting or changing anything: every rule is
    // of a kind tested inline, the row holds their columns and each passes. False leaves it to
    // DoCheck to tell.
    bool PassesSilently(const CLCCsvFile::Row& row) const;

    size_t GetRuleCount() const { return m_vecValidItems.size(); }
    // Whether a rule of the set remembers earlier lines of the file.
    bool HoldsFileState() const;
    // Appends the other's rules, in order: a copy of each rule that holds file state, the rule
    // itself (shared) otherwise.
    void AppendCopiesOf(const CLCAccountBookValidator& other);
    // Appends the other's rules themselves, in order: both sets then check with the same rules
    // and the same file state.
    void AppendRulesOf(const CLCAccountBookValidator& other);

private:
    // A rule as the loop reads it: its kind and column beside it, so that the common kinds are
    // told apart and their field found before the rule itself is read.
    struct Step {
        CLCValidItem* rule;
        size_t column;  // a negative column is one past any row
        CLCValidItem::Kind kind;
        // Whether the inline test reads a field that the step before did not read already
        // (rules on one column often follow each other).
        bool fetchesField;
    };

    void Append(std::shared_ptr<CLCValidItem> rule);
    // Appends the step of a rule, telling whether it reads a field of its own.
    void AppendStep(CLCValidItem* rule, size_t column, CLCValidItem::Kind kind);
    // The rules over a row; kRowHoldsFields: the row has every field that the inline tests
    // read, which then need no bound check.
    template <bool kRowHoldsFields>
    bool CheckRules(const CLCCsvFile::Row& row, int lineNo) const;

    std::vector<std::shared_ptr<CLCValidItem>> m_vecValidItems;
    std::vector<Step> m_vecSteps;
    // The fields a row must have for the inline tests to read theirs without a bound check.
    size_t m_nFieldsRead = 0;
};
