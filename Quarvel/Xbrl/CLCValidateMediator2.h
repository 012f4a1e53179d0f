#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "CLCAccountBook2.h"
#include "CLCAccountBookListBuilder2.h"
#include "CLCKamokuCodeListCSV.h"
#include "CLCValidateMediator.h"

// The checks of one statement file, made anew for every file: the line limit, the structure
// checks driven by the check definition, and the subject checks over the layered statements.
//
// Calling order: construct with the kind the file name announces ("-" for none),
// CheckLinesWithinLimits, ConstructValidators, ExecCheck, then (after the builder and the code
// lists) ExecCheckAfterLayered.
class CLCValidateMediator2 : public CLCValidateMediator {
public:
    // Follows which tuples are open at which layer, so that a repeated tuple must follow its
    // earlier occurrence directly.
    class CLCTupleChecker {
    public:
        enum State { kOpen = 1, kClosed = 2 };

        bool add(int layer, std::string_view subjectId);
        // Closes every tuple open at this layer or deeper (a layer past the int range closes
        // none).
        void close(int64_t layer) {
            if (!m_mapOpenByLayer.empty()) {  // none open: the common case, twice per item
                CloseOpen(layer);
            }
        }
        void clear(int layer, std::string_view subjectId);
        // With a tuple open at exactly this layer: 0 unknown, 1 open, 2 closed. Otherwise:
        // 0 unknown, 3 known.
        int getCheckType(int layer, std::string_view subjectId) const;
        bool isOpenType(std::string_view subjectId) const;
        bool isExistTuple(std::string_view subjectId) const;

    private:
        void CloseOpen(int64_t layer);

        std::map<int, std::string> m_mapOpenByLayer;
        std::map<std::string, int, std::less<>> m_mapTupleState;
    };

    explicit CLCValidateMediator2(const std::string& xbrlType);
    ~CLCValidateMediator2() override = default;

    // False (with "0000-00000-HCL9900E") for more than 5000 rows.
    bool CheckLinesWithinLimits(const CLCFinancialStatementsCSV& csv);
    // Loads the shipped check definition.
    bool ConstructValidators() override;
    // Loads the check definition at path (the generic error when it cannot be read).
    bool ConstructValidators(const std::string& path);
    bool BuildValidItem(CLCDOMParser* parser) override;

    bool ExecFormatCheck(RowIterator first, RowIterator end) final;
    bool ExecLayerTypeCheck(const CLCCsvFile::Row& row, bool& titleExpected, int lineNo) final;
    bool ExecRequiredFormCheck(const CLCCsvFile::Row& row, int lineNo, bool& titleExpected) final;
    // Right after ExecFormatCheck ran through over the same rows, only the rows it noted are
    // checked (the others pass without a word).
    bool ExecSpecificCheck(RowIterator first, RowIterator end) final;

    // The subject checks over every statement's tree; true when no check failed.
    bool ExecCheckAfterLayered(const std::list<CLCAccountBook2>& books,
                               const CLCKamokuCodeListCSV& codeList);
    // The checks of the item and its subtree, depth first in file order; the walk keeps its
    // own stack, so a subtree of any depth is checked without deep recursion.
    bool ExecCheckPerItem(const CLCKamokuCodeListCSV& codeList, const std::string& kind,
                          const CLCAccountItem2& item);

    // The item must stay as it is for the rest of the statement's walk (its ID is viewed).
    bool checkOverlapSBJCode(const CLCKamokuCodeListCSV& codeList, const std::string& kind,
                             const CLCAccountItem2& item);
    bool checkValidOriginalSubject(const CLCAccountItem2& item, int lineNo);
    bool checkValidStandardSubject(const CLCKamokuCodeListCSV& codeList, const std::string& kind,
                                   const CLCAccountItem2& item, int lineNo);
    bool checkValidStandardSubjectValue(const CLCKamokuCodeListCSV::Row& row,
                                        std::string_view itemType, std::string_view content,
                                        bool isAbstract, int lineNo);
    bool checkValidStandardSubjectRequiredItem(const CLCKamokuCodeListCSV& codeList,
                                               const std::string& kind, const CLCAccountItem2& item,
                                               int lineNo);
    // For a text of the amount form: at most 15 integer digits and 2 decimals.
    static bool isMoneyRange(std::string_view text);
    // The same on the digits before and after the point of an amount.
    static bool AmountDigitsInRange(size_t integerDigits, size_t fractionDigits);
    // One entry (line, column, code) for every descendant of item, depth first.
    void setErrForChildren(const CLCAccountItem2& item, int column, const std::string& code);

private:
    // What the structure passes tell rows apart by.
    enum class RowKind : uint8_t { kA, kOtherHeader, kTitle, kItem };
    // The rows the specific pass must see, as the format pass over first..end noted them (0
    // based, in order): A rows, title rows and the item rows that the rules do not pass
    // without a word.
    struct NotedRows {
        RowIterator first;
        RowIterator end;
        std::vector<uint32_t> rows;
        bool valid = false;
    };

    // Whether the line type is one of the header rows' A, B, C1 and C2. Inline: both structure
    // passes ask it of every row, whose type is seldom one or two bytes long.
    static bool IsHeaderLineType(std::string_view lineType) {
        return lineType.size() <= 2 &&
               (lineType == "A" || lineType == "B" || lineType == "C1" || lineType == "C2");
    }
    // The kind of a row that is not empty; throws std::out_of_range where the title test does.
    [[gnu::always_inline]] static RowKind KindOf(const CLCCsvFile::Row& row) {
        const std::string_view lineType = row[0];
        if (IsHeaderLineType(lineType)) {
            return lineType == "A" ? RowKind::kA : RowKind::kOtherHeader;
        }
        return CLCAccountBookListBuilder2::isColumnSBJ(row) ? RowKind::kTitle : RowKind::kItem;
    }
    // ExecRequiredFormCheck, telling the row's kind (when it is not empty).
    bool ExecRowFormCheck(const CLCCsvFile::Row& row, int lineNo, bool& titleExpected,
                          RowKind& kind);
    // ExecRequiredFormCheck of a header row.
    bool ExecHeaderRowCheck(const CLCCsvFile::Row& row, int lineNo, bool& titleExpected);
    // The rule sets of an item row as one.
    CLCAccountBookValidator ItemRowRules() const;
    // The specific pass over one row; lastARow: the line of the last A row so far.
    bool ExecSpecificRowCheck(const CLCCsvFile::Row& row, int lineNo, int& lastARow,
                              CLCAccountBookValidator& itemRowRules);
    // The rule sets of every RecordCheck group at the parser's root element.
    bool BuildRuleSets(CLCDOMParser& parser);
    // Every rule set's slot, in one fixed order.
    std::array<RuleSet*, 13> RuleSets();
    std::array<const RuleSet*, 13> RuleSets() const;
    // Appends copies of the other's rules to each rule set (a set without rules takes the
    // other's set itself while none of its rules holds file state).
    void AppendCopiesOf(const CLCValidateMediator2& other);
    // Appends copies of the rule sets kept for this document; false when none are kept for it.
    bool CopyKeptRuleSets(const std::shared_ptr<const CLCDOMParser>& document);
    // Keeps copies of rule sets built in full from the document, for the next files.
    static void KeepRuleSets(const std::shared_ptr<const CLCDOMParser>& document,
                             const CLCValidateMediator2& built);

    // The checks of one item before its children are walked.
    bool CheckItemItself(const CLCKamokuCodeListCSV& codeList, const std::string& kind,
                         const CLCAccountItem2& item);
    // The slot of the line type's rule set, or null.
    RuleSet* ValidatorFor(const std::string& lineType);
    bool CheckAmount(std::string_view content, int lineNo);
    bool CheckGrandchildren(const CLCKamokuCodeListCSV& codeList, const std::string& kind,
                            const CLCAccountItem2& child);
    // What completing the item found, when it was completed from this code list; else null.
    static const CLCAccountItem2::CodeListMatch* MatchOf(const CLCKamokuCodeListCSV& codeList,
                                                         const std::string& kind,
                                                         const CLCAccountItem2& item);
    // The code list row of a standard subject, which the checks read up to column 6.
    static const CLCKamokuCodeListCSV::Row& StandardRow(const CLCKamokuCodeListCSV& codeList,
                                                        const std::string& kind,
                                                        const CLCAccountItem2& item,
                                                        size_t minColumns);
    // The code list row of the item's subject, or an empty row.
    static const CLCKamokuCodeListCSV::Row& RowOf(const CLCKamokuCodeListCSV& codeList,
                                                  const std::string& kind,
                                                  const CLCAccountItem2& item);
    static size_t IdHash(std::string_view id);
    // The overlap check of an ID met before in the statement: false (reported) for a known one.
    bool CheckRepeatedSbjId(const CLCKamokuCodeListCSV& codeList, const std::string& kind,
                            const CLCAccountItem2& item);
    // Notes the subject ID as met in the statement being walked; false when it was met before.
    bool InsertSeenSbjId(std::string_view subjectId);
    // Forgets the IDs met, keeping room for about `expected` of them.
    void ClearSeenSbjIds(size_t expected);
    void GrowSeenSbjIds(size_t slots);

    // Hashed and looked up by a view: the subject walk consults them for every item.
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };

    std::string m_strXbrlType;
    bool m_bExistTitle = false;
    // The subject IDs met so far in the statement being walked, by open addressing (every item
    // is looked up once). A slot views the ID of an item of the statement: the walk forgets
    // them when it leaves the statement. A null text marks a free slot. Sixteen bytes a slot, so
    // that the table of a large statement stays in the nearest cache.
    struct SeenSbjId {
        uint32_t hashTag = 0;  // the upper half of the ID's hash (the lower half placed it)
        uint32_t size = 0;
        const char* data = nullptr;
        std::string_view Id() const { return {data, size}; }
    };
    std::vector<SeenSbjId> m_vecSeenSbjId;
    size_t m_nSeenSbjIdCount = 0;
    // The first name met for each standard subject ID with a code list parent.
    std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> m_mapSbjIdName;
    CLCTupleChecker m_TupleChecker;
    // Left by a format pass that ran through, for the specific pass over the same rows.
    NotedRows m_noted;
    RuleSet m_pValidC1;
    RuleSet m_pValidC2;
};
