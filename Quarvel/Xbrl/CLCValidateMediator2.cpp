/*
 * Checks a statement file against rule sets built from a definition document, and its subject
 * trees against the code list. ConstructValidators has to run first; ExecCheck of the base class
 * then runs ExecFormatCheck over the rows and ExecSpecificCheck over those that the first pass
 * noted. ExecCheckAfterLayered works on the built books and walks their items, with the tuple
 * checker, the seen IDs and the ID-to-name map as shared state. Failures become entries of the
 * error list, and rule sets built in full are kept for later files with the same document.
 */
#include "CLCValidateMediator2.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "CLCAccountBookListBuilder2.h"
#include "CLCDOMParser.h"
#include "CLCFinancialStatementsCSV.h"
#include "CLCLog.h"
#include "CLCPublicFunction.h"
#include "CLCSubjectPatterns.h"
#include "CLCUtility.h"
#include "CLCXbrlDefine.h"

namespace {
constexpr const char* kSource = "Xbrl/CLCValidateMediator2";

// Returns false so that a caller can report and fail in one statement; `line` is the caller's own
// source line.
bool GenericError(int64_t line, const char* function) {
    CLCUtility::AddOtherExceptionErrorInfo();
    CLCLog::OutputLog(kSource, line, function, xbrl::kUnexpectedException);
    return false;
}

// A short code list row or another broken invariant of the subject walk: ends the walk with the
// generic error.
struct SubjectWalkError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
}  // namespace

// ---- tuple checker ---------------------------------------------------------------------------

bool CLCValidateMediator2::CLCTupleChecker::add(int layer, std::string_view subjectId) {
    // An ID that is already known, open or closed, is refused and nothing changes.
    if (m_mapTupleState.count(subjectId) != 0) {
        return false;
    }
    const auto open = m_mapOpenByLayer.find(layer);
    if (open != m_mapOpenByLayer.end()) {
        // A new tuple on an occupied layer replaces the open one, whose state must be set before
        // its ID is overwritten. With A open at layer 2 and B at layer 3, adding C at layer 2
        // closes both and leaves only C open.
        m_mapTupleState[open->second] = kClosed;
        open->second = subjectId;
        // Widened before adding, so that layer + 1 cannot overflow at the largest int.
        close(int64_t{layer} + 1);
    } else {
        m_mapOpenByLayer[layer] = subjectId;
    }
    m_mapTupleState[std::string(subjectId)] = kOpen;
    return true;
}

// Removes the open entries at `layer` and deeper and marks their subjects closed. The map must not
// be empty, because rbegin() is read without a test.
void CLCValidateMediator2::CLCTupleChecker::CloseOpen(int64_t layer) {
    if (layer > std::numeric_limits<int>::max() || m_mapOpenByLayer.rbegin()->first < layer) {
        return;  // nothing is open that deep
    }
    // The IDs are gathered first and marked afterwards, because only the finished map tells which
    // of them are still open elsewhere.
    std::vector<std::string> removed;
    for (auto it = m_mapOpenByLayer.lower_bound(
             static_cast<int>(std::max<int64_t>(layer, std::numeric_limits<int>::min())));
         it != m_mapOpenByLayer.end();) {
        removed.push_back(it->second);
        it = m_mapOpenByLayer.erase(it);
    }
    for (const auto& subjectId : removed) {
        // After clear() an ID can be added at a second layer while its entry at another layer
        // stands. It counts as closed only when its last entry is gone.
        const bool stillOpen =
            std::any_of(m_mapOpenByLayer.begin(), m_mapOpenByLayer.end(),
                        [&](const auto& entry) { return entry.second == subjectId; });
        if (!stillOpen) {
            m_mapTupleState[subjectId] = kClosed;
        }
    }
}

// Forgets what is open at the layer and the state of subjectId, so that the ID can be added again
// as new. If another ID was open at the layer, its state stays as it was.
void CLCValidateMediator2::CLCTupleChecker::clear(int layer, std::string_view subjectId) {
    m_mapOpenByLayer.erase(layer);
    const auto state = m_mapTupleState.find(subjectId);
    if (state != m_mapTupleState.end()) {
        m_mapTupleState.erase(state);
    }
}

// Returns 0 for an unknown ID. For a known one it returns 1 (open) or 2 (closed) when something is
// open at the layer, and 3 when nothing is. A 1 does not say that this very ID is the one open at
// the layer.
int CLCValidateMediator2::CLCTupleChecker::getCheckType(int layer,
                                                        std::string_view subjectId) const {
    const auto state = m_mapTupleState.find(subjectId);
    if (m_mapOpenByLayer.count(layer) != 0) {
        if (state == m_mapTupleState.end()) {
            return 0;
        }
        return state->second == kOpen ? 1 : 2;
    }
    return state == m_mapTupleState.end() ? 0 : 3;
}

bool CLCValidateMediator2::CLCTupleChecker::isOpenType(std::string_view subjectId) const {
    const auto state = m_mapTupleState.find(subjectId);
    return state != m_mapTupleState.end() && state->second == kOpen;
}

bool CLCValidateMediator2::CLCTupleChecker::isExistTuple(std::string_view subjectId) const {
    return m_mapTupleState.count(subjectId) != 0;
}

// ---- construction and definition ---------------------------------------------------------------

CLCValidateMediator2::CLCValidateMediator2(const std::string& xbrlType)
    : m_strXbrlType(xbrlType), m_pValidC1(EmptyRuleSet()), m_pValidC2(EmptyRuleSet()) {}

// A file of exactly kMaxLines lines passes. The entry concerns the file as a whole, so it carries
// fixed texts in place of a line and a column number.
bool CLCValidateMediator2::CheckLinesWithinLimits(const CLCFinancialStatementsCSV& csv) {
    if (csv.GetLineCount() <= xbrl::kMaxLines) {
        return true;
    }
    CLCUtility::AddCsvErrorInfo(std::string("0000"), std::string("00000"), "HCL9900E");
    return false;
}

bool CLCValidateMediator2::ConstructValidators() {
    return ConstructValidators(CLCPublicFunction::LoadResoucePath(xbrl::kResourceFolderId));
}

// Fills the rule sets from the definition at `path`, copying the kept ones when they belong to the
// same document and building them otherwise.
bool CLCValidateMediator2::ConstructValidators(const std::string& path) {
    constexpr const char* kFunction = "CLCValidateMediator2::ConstructValidators";
    CLCDOMParser parser;
    bool result = false;
    try {
        if (!parser.ParseDefinition(path)) {
            result = GenericError(__LINE__, kFunction);
        } else if (CopyKeptRuleSets(parser.GetSharedDefinition())) {
            result = true;
        } else {
            // Built on their own first, so that only rule sets built in full are kept.
            CLCValidateMediator2 built(m_strXbrlType);
            result = built.BuildRuleSets(parser);
            if (result) {
                KeepRuleSets(parser.GetSharedDefinition(), built);
            }
            // Runs after a failed build too, so this mediator then holds the rules read before the
            // failure, while the result stays false.
            AppendCopiesOf(built);
        }
    } catch (...) {
        result = GenericError(__LINE__, kFunction);
    }
    // Reached after an exception as well, since the catch above does not rethrow.
    parser.Terminate();
    return result;
}

// Reads the RecordCheck groups below the parser's element and passes over other nodes. The
// parser's Move calls return 0 on success. Unlike BuildValidItem, this leaves the parser at the
// level it moved down to.
bool CLCValidateMediator2::BuildRuleSets(CLCDOMParser& parser) {
    if (parser.MoveFirstChild() != 0) {
        return true;  // a definition without groups holds no rules
    }
    do {
        if (parser.GetNodeName() == "RecordCheck" && !BuildValidItem(&parser)) {
            return GenericError(__LINE__, "CLCValidateMediator2::ConstructValidators");
        }
    } while (parser.MoveNextSibling() == 0);
    return true;
}

std::array<CLCValidateMediator2::RuleSet*, 13> CLCValidateMediator2::RuleSets() {
    // The same list as the const one, of a mediator that may be changed.
    const auto sets = std::as_const(*this).RuleSets();
    std::array<RuleSet*, 13> mutableSets{};
    for (size_t i = 0; i < sets.size(); ++i) {
        // The cast is sound because this overload runs only on a mediator that is not const, and
        // the sets are its own members.
        mutableSets[i] = const_cast<RuleSet*>(sets[i]);
    }
    return mutableSets;
}

// The order is shared by both sides of AppendCopiesOf, which pairs the sets by index. A set
// missing from this list would be neither copied nor kept, so a new one needs an entry here, a
// larger array size and a line type in ValidatorFor.
std::array<const CLCValidateMediator2::RuleSet*, 13> CLCValidateMediator2::RuleSets() const {
    return {&m_pValidAllLineBasic,
            &m_pValidAllLineId,
            &m_pValidA,
            &m_pValidB,
            &m_pValidC,
            &m_pValidC1,
            &m_pValidC2,
            &m_pValidAccountItem,
            &m_pValidOriginalRoot,
            &m_pValidOriginalChildren,
            &m_pValidOriginalAccount,
            &m_pValidStandardRoot,
            &m_pValidStandardChildren};
}

// Shares a set by pointer when this side has no rules in it yet and the other side's rules hold no
// file state; otherwise it appends copies. A set with a UNIQUE rule is therefore copied for each
// file, and values seen in one file do not count as repeats in the next.
void CLCValidateMediator2::AppendCopiesOf(const CLCValidateMediator2& other) {
    const auto mine = RuleSets();
    const auto theirs = other.RuleSets();
    for (size_t i = 0; i < mine.size(); ++i) {
        RuleSet& my = *mine[i];
        const RuleSet& their = *theirs[i];
        if (my->GetRuleCount() == 0 && !their->HoldsFileState()) {
            my = their;
        } else {
            // Own has to come first, since this slot may still point to the common empty set or to
            // one that other mediators hold.
            Own(my).AppendCopiesOf(*their);
        }
    }
}

namespace {
// The rule sets last built in full from a definition document. Every statement file builds the
// same rule sets from the same kept document: it copies these instead of reading the document
// again, for as long as the definition cache hands out that document (a changed file is parsed
// anew, and its document is another).
struct KeptRuleSets {
    // Guards the two members below, which have to change together.
    std::mutex mutex;
    std::weak_ptr<const CLCDOMParser> document;  // no longer alive: nothing is kept
    std::unique_ptr<CLCValidateMediator2> ruleSets;
};

// Initialisation of a local static is thread-safe in C++, so threads that come here first at the
// same time get the same object.
KeptRuleSets& TheKeptRuleSets() {
    // Never destroyed, like the definition cache: a check may still run while the process exits.
    static KeptRuleSets* kept = new KeptRuleSets;
    return *kept;
}
}  // namespace

bool CLCValidateMediator2::CopyKeptRuleSets(const std::shared_ptr<const CLCDOMParser>& document) {
    KeptRuleSets& kept = TheKeptRuleSets();
    const std::lock_guard<std::mutex> lock(kept.mutex);
    // The weak pointer does not keep the document alive. Once it is gone, lock() gives null, which
    // cannot equal the document tested just before, so a new document at the same address is not
    // mistaken for it.
    if (document == nullptr || kept.ruleSets == nullptr || kept.document.lock() != document) {
        return false;
    }
    // Still under the lock, so that no other thread replaces the kept sets during the copy.
    AppendCopiesOf(*kept.ruleSets);
    return true;
}

void CLCValidateMediator2::KeepRuleSets(const std::shared_ptr<const CLCDOMParser>& document,
                                        const CLCValidateMediator2& built) {
    if (document == nullptr) {
        return;
    }
    // The copy is made before the lock is taken, which leaves only the assignments for the locked
    // part. Sets with file state are cloned on the way, so `built` and the kept mediator do not
    // share them.
    auto copy = std::make_unique<CLCValidateMediator2>(built.m_strXbrlType);
    copy->AppendCopiesOf(built);
    KeptRuleSets& kept = TheKeptRuleSets();
    const std::lock_guard<std::mutex> lock(kept.mutex);
    kept.document = document;
    kept.ruleSets = std::move(copy);
}

// Maps a line type to the slot of its set. The spellings have to match the definition letter by
// letter, with both ACOUNT and ACCOUNT in use. An unknown type gives null, and BuildValidItem then
// passes over the item without an error.
CLCValidateMediator2::RuleSet* CLCValidateMediator2::ValidatorFor(const std::string& lineType) {
    if (lineType == "ALLLINE_BASIC")
        return &m_pValidAllLineBasic;
    if (lineType == "ALLLINE_ID")
        return &m_pValidAllLineId;
    if (lineType == "A")
        return &m_pValidA;
    if (lineType == "B")
        return &m_pValidB;
    if (lineType == "C")
        return &m_pValidC;
    if (lineType == "C1")
        return &m_pValidC1;
    if (lineType == "C2")
        return &m_pValidC2;
    if (lineType == "ACOUNTITEM")
        return &m_pValidAccountItem;
    if (lineType == "ORIGINAL_ACOUNT_ROOT")
        return &m_pValidOriginalRoot;
    if (lineType == "ORIGINAL_ACOUNT_CHILDREN")
        return &m_pValidOriginalChildren;
    if (lineType == "ORIGINAL_ACCOUNT")
        return &m_pValidOriginalAccount;
    if (lineType == "STANDARD_ACOUNT_ROOT")
        return &m_pValidStandardRoot;
    if (lineType == "STANDARD_ACCOUNT_CHILDREN")
        return &m_pValidStandardChildren;
    return nullptr;
}

// Adds the rules of the `item` children to the sets of their line types. Several items may name
// the same type, in which case their rules follow one another in that set.
bool CLCValidateMediator2::BuildValidItem(CLCDOMParser* parser) {
    if (parser->MoveFirstChild() != 0) {
        return true;
    }
    bool result = true;
    do {
        if (parser->GetNodeName() != "item") {
            // In a do-while loop `continue` jumps to the condition, so the parser still moves to
            // the next sibling.
            continue;
        }
        // The slot is returned rather than the set, because Own may have to put a new set into it
        // before the first rule is added.
        RuleSet* validator = ValidatorFor(parser->GetAttribute("lineType"));
        if (validator != nullptr &&
            !Own(*validator).MakeValidItems(parser, parser->GetAttribute("id"))) {
            result = false;
            break;
        }
    } while (parser->MoveNextSibling() == 0);
    // Undoes the MoveFirstChild above, so that BuildRuleSets can go on with the next group.
    parser->MoveParent();
    return result;
}

// ---- structure checks ------------------------------------------------------------------------

bool CLCValidateMediator2::ExecFormatCheck(RowIterator first, RowIterator end) {
    // Past the header, a row where no title is awaited leaves the layer check nothing to do:
    // the two all-line sets then run as one loop.
    CLCAccountBookValidator allLineRules;
    // Basic rules come before the ID rules, the order in which the full path below runs them, so
    // both paths meet the same failure first.
    allLineRules.AppendRulesOf(*m_pValidAllLineBasic);
    allLineRules.AppendRulesOf(*m_pValidAllLineId);
    const CLCAccountBookValidator itemRowRules = ItemRowRules();
    // Most rows are item rows that all these rules pass without a word: nothing is left to do
    // or to note for them.
    CLCAccountBookValidator quietItemRules;
    quietItemRules.AppendRulesOf(allLineRules);
    quietItemRules.AppendRulesOf(itemRowRules);
    // Drops the notes of an earlier pass; new ones are stored only when this pass succeeds.
    m_noted = NotedRows{};
    std::vector<uint32_t> noted;
    bool titleExpected = false;
    int lineNo = 0;
    for (auto it = first; it != end; ++it) {
        ++lineNo;
        const CLCCsvFile::Row row = *it;
        const bool layerCheckIdle = lineNo > 5 && !titleExpected;
        // Only item rows may be skipped: A and title rows change titleExpected and the flags, so
        // they need the full path. KindOf comes last, once the row is known to have a field.
        if (layerCheckIdle && quietItemRules.PassesSilently(row) && !row.empty() &&
            KindOf(row) == RowKind::kItem) {
            continue;
        }
        const bool allLinePassed = layerCheckIdle
                                       ? allLineRules.DoCheck(row, lineNo)
                                       : m_pValidAllLineBasic->DoCheck(row, lineNo) &&
                                             ExecLayerTypeCheck(row, titleExpected, lineNo) &&
                                             m_pValidAllLineId->DoCheck(row, lineNo);
        RowKind kind = RowKind::kOtherHeader;
        if (!allLinePassed || !ExecRowFormCheck(row, lineNo, titleExpected, kind)) {
            return false;
        }
        // The specific pass has nothing to do for the other header rows and for item rows
        // that its rules pass without a word.
        if (kind == RowKind::kA || kind == RowKind::kTitle ||
            (kind == RowKind::kItem && !itemRowRules.PassesSilently(row))) {
            noted.push_back(static_cast<uint32_t>(lineNo - 1));
        }
    }
    // The flags are judged once the rows are through. In a file of kind "-" a later A row clears
    // m_bExistTitle, so a file that ends right after such a row fails with HCL9710E.
    if (m_bExistB && m_bExistC1 && m_bExistC2 && m_bExistTitle) {
        m_noted = NotedRows{first, end, std::move(noted), true};
        return true;
    }
    const char* code = !m_bExistB    ? "HCL9770E"
                       : !m_bExistC1 ? "HCL9780E"
                       : !m_bExistC2 ? "HCL9790E"
                                     : "HCL9710E";
    CLCUtility::AddCsvErrorInfo(lineNo, 1, code);
    return false;
}

bool CLCValidateMediator2::ExecLayerTypeCheck(const CLCCsvFile::Row& row, bool& titleExpected,
                                              int lineNo) {
    // row[0] is read below without a bounds check, so an empty row among the first four has to end
    // here.
    if (lineNo <= 4 && row.empty()) {
        return GenericError(__LINE__, "CLCValidateMediator2::ExecLayerTypeCheck");
    }
    struct FixedLine {
        const char* lineType;
        const char* code;
        // The flag that the line sets when it is in place; null for A, which has none.
        bool CLCValidateMediator2::*seen;
    };
    static constexpr FixedLine kFixedLines[] = {
        {"A", "HCL9760E", nullptr},
        {"B", "HCL9770E", &CLCValidateMediator2::m_bExistB},
        {"C1", "HCL9780E", &CLCValidateMediator2::m_bExistC1},
        {"C2", "HCL9790E", &CLCValidateMediator2::m_bExistC2},
    };
    if (lineNo >= 1 && lineNo <= 4) {
        const FixedLine& fixed = kFixedLines[lineNo - 1];
        if (row[0] != fixed.lineType) {
            CLCUtility::AddCsvErrorInfo(lineNo, 1, fixed.code);
            return false;
        }
        if (fixed.seen != nullptr) {
            this->*fixed.seen = true;
        }
    } else if (lineNo == 5) {
        if (!m_pValidOriginalRoot->DoCheck(row, lineNo)) {
            return false;
        }
        m_bExistTitle = true;
    }
    if (!titleExpected) {
        return true;
    }
    // ExecRowFormCheck sets both flags at a title row, so the row after a title ends the wait here
    // without further checks.
    if (m_bExistTitle) {
        titleExpected = false;
        return true;
    }
    // The row right after a later A row must be that statement's title row.
    const std::string_view lineType = row.at(0);
    // A header row in the title's place gets a code for its own type, and other rows are left to
    // the title rules. An empty row has already thrown at row.at(0), which ExecCheck turns into
    // the generic error.
    const char* code = lineType == "B"    ? "HCL8220E"
                       : lineType == "C1" ? "HCL9850E"
                       : lineType == "C2" ? "HCL9870E"
                                          : nullptr;
    if (code != nullptr) {
        CLCUtility::AddCsvErrorInfo(lineNo, 1, code);
        return false;
    }
    if (!m_pValidOriginalRoot->DoCheck(row, lineNo)) {
        return false;
    }
    titleExpected = false;
    return true;
}

// Offers ExecRowFormCheck under the base class's signature and drops the row kind, which
// ExecFormatCheck gets by calling that method directly.
bool CLCValidateMediator2::ExecRequiredFormCheck(const CLCCsvFile::Row& row, int lineNo,
                                                 bool& titleExpected) {
    RowKind kind = RowKind::kOtherHeader;
    return ExecRowFormCheck(row, lineNo, titleExpected, kind);
}

// Stores the row's kind for the caller and checks header rows at once. Item rows pass here because
// their rules belong to the specific pass.
bool CLCValidateMediator2::ExecRowFormCheck(const CLCCsvFile::Row& row, int lineNo,
                                            bool& titleExpected, RowKind& kind) {
    if (row.empty()) {
        return GenericError(__LINE__, "CLCValidateMediator2::ExecRequiredFormCheck");
    }
    kind = KindOf(row);
    if (kind == RowKind::kA || kind == RowKind::kOtherHeader) {
        return ExecHeaderRowCheck(row, lineNo, titleExpected);
    }
    if (kind == RowKind::kTitle) {
        // Keeps the next row off the short path of ExecFormatCheck, so that ExecLayerTypeCheck
        // sees it and clears the flag.
        titleExpected = true;
        m_bExistTitle = true;
    }
    return true;
}

// Expects a row that KindOf has put among the header rows: whatever is not A, B or C1 is checked
// as C2 in the last line.
bool CLCValidateMediator2::ExecHeaderRowCheck(const CLCCsvFile::Row& row, int lineNo,
                                              bool& titleExpected) {
    const std::string_view lineType = row[0];
    if (lineType == "A") {
        if (!m_pValidA->DoCheck(row, lineNo)) {
            return false;
        }
        if (m_strXbrlType == "-") {
            if (lineNo != 1) {
                // A file of no announced kind may hold several statements.
                titleExpected = true;
                m_bExistTitle = false;
            }
            return true;
        }
        if (lineNo == 1) {
            if (row.at(1) != m_strXbrlType) {
                CLCUtility::AddCsvErrorInfo(1, 2, "HCL9750E");
                return false;
            }
            return true;
        }
        CLCUtility::AddCsvErrorInfo(lineNo, 1, "HCL9750E");
        return false;
    }
    if (lineType == "B") {
        return m_pValidB->DoCheck(row, lineNo);
    }
    if (lineType == "C1") {
        // The type's own set runs first, then the one that C1 and C2 have in common, which is
        // skipped when the first stops.
        return m_pValidC1->DoCheck(row, lineNo) && m_pValidC->DoCheck(row, lineNo);
    }
    return m_pValidC2->DoCheck(row, lineNo) && m_pValidC->DoCheck(row, lineNo);
}

CLCAccountBookValidator CLCValidateMediator2::ItemRowRules() const {
    // The three sets of an item row run one after another and stop alike: one loop does.
    CLCAccountBookValidator itemRowRules;
    // The order decides which failing rule is reported before the loop stops.
    itemRowRules.AppendRulesOf(*m_pValidAccountItem);
    itemRowRules.AppendRulesOf(*m_pValidOriginalChildren);
    itemRowRules.AppendRulesOf(*m_pValidOriginalAccount);
    return itemRowRules;
}

// Runs the title and item rules on the noted rows, or on the whole range when there are no notes
// for it.
bool CLCValidateMediator2::ExecSpecificCheck(RowIterator first, RowIterator end) {
    CLCAccountBookValidator itemRowRules = ItemRowRules();
    // Taking the notes out makes them good for one call; another run over the same rows goes
    // through the full loop.
    NotedRows noted = std::move(m_noted);
    m_noted = NotedRows{};
    int lastARow = 0;
    // Notes count only for the very range they were taken from, since they are bare positions in
    // it.
    if (noted.valid && noted.first == first && noted.end == end) {
        // Right after the format pass over these rows: only the rows it noted.
        auto it = first;
        uint32_t index = 0;
        for (const uint32_t row : noted.rows) {
            for (; index < row; ++index) {
                ++it;
            }
            if (!ExecSpecificRowCheck(*it, static_cast<int>(row) + 1, lastARow, itemRowRules)) {
                return false;
            }
        }
        return true;
    }
    int lineNo = 0;
    for (auto it = first; it != end; ++it) {
        ++lineNo;
        if (!ExecSpecificRowCheck(*it, lineNo, lastARow, itemRowRules)) {
            return false;
        }
    }
    return true;
}

bool CLCValidateMediator2::ExecSpecificRowCheck(const CLCCsvFile::Row& row, int lineNo,
                                                int& lastARow,
                                                CLCAccountBookValidator& itemRowRules) {
    if (row.empty()) {
        return GenericError(__LINE__, "CLCValidateMediator2::ExecSpecificCheck");
    }
    switch (KindOf(row)) {
        case RowKind::kA:
            // No rule runs here, but the line is remembered for the title case below; this is why
            // the format pass notes A rows too.
            lastARow = lineNo;
            return true;
        case RowKind::kOtherHeader:
            return true;
        case RowKind::kTitle:
            return (lineNo != 5 && lineNo != lastARow + 1) ||
                   m_pValidOriginalRoot->DoCheck(row, lineNo);
        case RowKind::kItem:
            break;
    }
    return itemRowRules.DoCheck(row, lineNo);
}

// ---- subject checks ----------------------------------------------------------------------------

bool CLCValidateMediator2::ExecCheckAfterLayered(const std::list<CLCAccountBook2>& books,
                                                 const CLCKamokuCodeListCSV& codeList) {
    try {
        bool result = true;
        for (const auto& book : books) {
            // IDs and names are compared within one statement, so the same ID may occur in two
            // books. The item count sizes the table in advance.
            ClearSeenSbjIds(book.GetItemCount());
            m_mapSbjIdName.clear();
            const std::string kind = book.GetBookTypeID();
            for (const auto& item : book.GetAccountItems2()) {
                if (!ExecCheckPerItem(codeList, kind, item)) {
                    // The loop goes on after a failure, so that one run can report the failures of
                    // later items too.
                    result = false;
                }
            }
        }
        ClearSeenSbjIds(0);  // they view the items of these statements
        return result;
    } catch (...) {
        // The table holds pointers into the items' text, so it is emptied on this way out as well.
        ClearSeenSbjIds(0);
        return GenericError(__LINE__, "CLCValidateMediator2::ExecCheckAfterLayered");
    }
}

// Gives the match stored with the item, or null when it has none (serial 0) or it belongs to
// another list; the callers then search the code list themselves.
const CLCAccountItem2::CodeListMatch* CLCValidateMediator2::MatchOf(
    const CLCKamokuCodeListCSV& codeList, const std::string& kind, const CLCAccountItem2& item) {
    const CLCAccountItem2::CodeListMatch& match = item.GetCodeListMatch();
    return match.listSerial != 0 && match.listSerial == codeList.ListSerial(kind) ? &match
                                                                                  : nullptr;
}

// Uses the row stored with the item when it comes from this list and searches otherwise. A missing
// row becomes a static empty one, so callers test size() instead of a null pointer.
const CLCKamokuCodeListCSV::Row& CLCValidateMediator2::RowOf(const CLCKamokuCodeListCSV& codeList,
                                                             const std::string& kind,
                                                             const CLCAccountItem2& item) {
    static const CLCKamokuCodeListCSV::Row kNoRow;
    const CLCAccountItem2::CodeListMatch* match = MatchOf(codeList, kind, item);
    const CLCKamokuCodeListCSV::Row* row =
        match != nullptr ? match->row : codeList.FindRow(kind, item.GetSubjectId());
    return row != nullptr ? *row : kNoRow;
}

// RowOf for a caller that cannot go on without minColumns columns. A short row throws and ends the
// whole walk, which ExecCheckAfterLayered reports as the generic error.
const CLCKamokuCodeListCSV::Row& CLCValidateMediator2::StandardRow(
    const CLCKamokuCodeListCSV& codeList, const std::string& kind, const CLCAccountItem2& item,
    size_t minColumns) {
    const CLCKamokuCodeListCSV::Row& row = RowOf(codeList, kind, item);
    if (row.size() < minColumns) {
        throw SubjectWalkError("code list row too short");
    }
    return row;
}

// Checks one item without its children. A repeated ID does not stop the checks that follow, and
// the result is false when either part failed.
bool CLCValidateMediator2::CheckItemItself(const CLCKamokuCodeListCSV& codeList,
                                           const std::string& kind, const CLCAccountItem2& item) {
    const int lineNo = item.GetRowNo();
    bool overlapPassed = true;
    // Tuples and the items inside them may repeat, so the duplicate test leaves them out.
    if (!item.IsTuple() && !item.IsInnerTupleItem()) {
        // Elements with a code list parent are checked by name and parent instead.
        const bool hasListParent =
            !item.IsOriginalSubject() && !StandardRow(codeList, kind, item, 6)[5].empty();
        // An original subject gets here without a code list lookup, because IsOriginalSubject is
        // tested before StandardRow could throw.
        if (!hasListParent) {
            overlapPassed = checkOverlapSBJCode(codeList, kind, item);
        }
    }
    bool result;
    if (item.IsOriginalSubject()) {
        result = checkValidOriginalSubject(item, lineNo);
        // An original subject ends the tuples open at its layer and deeper, so one that comes
        // again after it counts as closed.
        m_TupleChecker.close(item.GetLayerNo());
    } else {
        result = checkValidStandardSubject(codeList, kind, item, lineNo);
    }
    return result && overlapPassed;
}

// Checks the item and its descendants depth first, a parent before its children. Frames on a
// vector take the place of recursion, so deep nesting does not use up the call stack.
bool CLCValidateMediator2::ExecCheckPerItem(const CLCKamokuCodeListCSV& codeList,
                                            const std::string& kind, const CLCAccountItem2& item) {
    // One frame per item whose children are being walked: the next child and whether the tuple
    // repetitions under this item have been cleared yet.
    struct Frame {
        const CLCAccountItem2* item;
        CLCAccountItem2::Children::const_iterator next;
        bool cleared;
    };
    bool result = CheckItemItself(codeList, kind, item);
    std::vector<Frame> frames{{&item, item.GetChildrenBegin2(), false}};
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.next == frame.item->GetChildrenEnd2()) {
            // The children are done, so tuples deeper than this item must not go on under the next
            // one.
            m_TupleChecker.close(int64_t{frame.item->GetLayerNo()} + 1);
            frames.pop_back();
            continue;
        }
        // `next` moves on before push_back below, which may move the frames in memory and leave
        // `frame` dangling.
        const CLCAccountItem2& child = *frame.next++;
        // Done once per frame, at the first fitting child. Clearing at each repetition would wipe
        // the open tuple that the repetition is compared with.
        if (!frame.cleared && !child.IsOriginalSubject()) {
            const CLCKamokuCodeListCSV::Row& row = RowOf(codeList, kind, child);
            if (row.size() >= 6 && !row[5].empty() && !row[4].empty()) {
                // A tuple's repetitions are counted afresh under every parent occurrence.
                m_TupleChecker.clear(child.GetLayerNo(), child.GetSubjectId());
                frame.cleared = true;
            }
        }
        if (!CheckItemItself(codeList, kind, child)) {
            result = false;
        }
        if (child.GetChildrenBegin2() == child.GetChildrenEnd2()) {
            m_TupleChecker.close(int64_t{child.GetLayerNo()} + 1);  // as its frame would
        } else {
            frames.push_back({&child, child.GetChildrenBegin2(), false});
        }
    }
    return result;
}

// True for an empty ID and for one new to this statement. The test also records the ID, so an item
// may pass through here only once.
bool CLCValidateMediator2::checkOverlapSBJCode(const CLCKamokuCodeListCSV& codeList,
                                               const std::string& kind,
                                               const CLCAccountItem2& item) {
    const std::string_view subjectId = item.GetSubjectId();
    // Most IDs are met once: only a repeated one needs the code list.
    return subjectId.empty() || InsertSeenSbjId(subjectId) ||
           CheckRepeatedSbjId(codeList, kind, item);
}

// Reports a repeated ID, but only when the code list knows it, either as it stands or by the code
// that SplitCompanySubjectId takes out of it.
bool CLCValidateMediator2::CheckRepeatedSbjId(const CLCKamokuCodeListCSV& codeList,
                                              const std::string& kind,
                                              const CLCAccountItem2& item) {
    const std::string_view subjectId = item.GetSubjectId();
    const CLCAccountItem2::CodeListMatch* match = MatchOf(codeList, kind, item);
    // A stored match settles the question without a search, even when the answer is no; only an
    // item without one is looked up in the list.
    bool known = match != nullptr ? match->row != nullptr || match->knownElement
                                  : codeList.FindRow(kind, subjectId) != nullptr;
    if (!known && match == nullptr) {
        std::string_view code;
        known = CLCSubjectPatterns::SplitCompanySubjectId(subjectId, code) &&
                codeList.FindRow(kind, code) != nullptr;
    }
    if (!known) {
        return true;  // already reported as HCL9700E when the items were completed
    }
    CLCUtility::AddCsvErrorInfo(item.GetRowNo(), 5, "HCL8090E");
    return false;
}

// Measures lengths and does not test the form: one leading sign is dropped, then the characters
// before and after the first dot are counted. "-123.45" gives 3 and 2 and passes.
bool CLCValidateMediator2::isMoneyRange(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        digits.remove_prefix(1);
    }
    const auto dot = digits.find('.');
    if (dot == std::string_view::npos) {
        return AmountDigitsInRange(digits.size(), 0);
    }
    return AmountDigitsInRange(dot, digits.size() - dot - 1);
}

// Both limits are inclusive: 15 integer and 2 fraction digits pass, 16 or 3 do not.
bool CLCValidateMediator2::AmountDigitsInRange(size_t integerDigits, size_t fractionDigits) {
    return integerDigits <= 15 && fractionDigits <= 2;
}

// The form comes first, since the digit counts mean nothing for text that IsAmountForm refuses. A
// value therefore gets one entry at most, for its form or for its range.
bool CLCValidateMediator2::CheckAmount(std::string_view content, int lineNo) {
    // One pass: the form tells the digits the range is about (isMoneyRange's reading of them).
    size_t integerDigits = 0;
    size_t fractionDigits = 0;
    if (!CLCSubjectPatterns::IsAmountForm(content, integerDigits, fractionDigits)) {
        CLCUtility::AddCsvErrorInfo(lineNo, 2, "HCL9680E");
        return false;
    }
    if (!AmountDigitsInRange(integerDigits, fractionDigits)) {
        CLCUtility::AddCsvErrorInfo(lineNo, 2, "HCL9450E");
        return false;
    }
    return true;
}

// Type and content are judged separately, so one item can get an entry for column 3 and another
// for column 2. Accepted types are string, monetary without the heading flag, and empty with it.
bool CLCValidateMediator2::checkValidOriginalSubject(const CLCAccountItem2& item, int lineNo) {
    const std::string_view type = item.GetItemType();
    const bool heading = item.IsAbstract();
    const bool isString = type == xbrl::kStringItemType;
    const bool isMonetary = type == xbrl::kMonetaryItemType;
    bool result = true;
    if (!(isString || (isMonetary && !heading) || (type.empty() && heading))) {
        CLCUtility::AddCsvErrorInfo(lineNo, 3, "HCL9830E");
        result = false;
    }
    const std::string_view content = item.GetContent();
    // A heading of string or empty type must have no content, and a monetary item needs an amount.
    // The content of a plain string item is not tested, and a monetary heading has already failed
    // by its type.
    if ((isString || type.empty()) && heading) {
        if (!content.empty()) {
            CLCUtility::AddCsvErrorInfo(lineNo, 2, "HCL9810E");
            result = false;
        }
    } else if (isMonetary && !heading && !CheckAmount(content, lineNo)) {
        result = false;
    }
    return result;
}

// Runs the value, name, parent and tuple checks against the item's code list row and goes on after
// a failure, so one item can collect several entries.
bool CLCValidateMediator2::checkValidStandardSubject(const CLCKamokuCodeListCSV& codeList,
                                                     const std::string& kind,
                                                     const CLCAccountItem2& item, int lineNo) {
    const CLCKamokuCodeListCSV::Row& row = RowOf(codeList, kind, item);
    bool result = checkValidStandardSubjectValue(row, item.GetItemType(), item.GetContent(),
                                                 item.IsAbstract(), lineNo);
    // The value check has made sure of four columns only, but indexes 4 and 5 are read from here
    // on. An item without a row has already thrown there.
    if (row.size() < 6) {
        throw SubjectWalkError("code list row too short");
    }
    const std::string& listParent = row[5];
    if (!listParent.empty()) {
        // The first name met with an ID is the one that later occurrences must repeat. When the
        // name differs, the parent is not compared, so this block adds one entry at most.
        const auto named = m_mapSbjIdName.find(item.GetSubjectId());
        if (named != m_mapSbjIdName.end() && named->second != item.GetSubjectName()) {
            CLCUtility::AddCsvErrorInfo(lineNo, 1, "HCL8250E");
            result = false;
        } else {
            m_mapSbjIdName.emplace(item.GetSubjectId(), item.GetSubjectName());
            if (item.GetParentSbjId() != listParent) {
                CLCUtility::AddCsvErrorInfo(lineNo, 5, "HCL8260E");
                result = false;
            }
        }
    }
    if (row[4] == "tuple") {
        if (!checkValidStandardSubjectRequiredItem(codeList, kind, item, lineNo)) {
            result = false;
        }
    } else {
        // As with an original subject, an item between two occurrences of a tuple ends that tuple.
        m_TupleChecker.close(item.GetLayerNo());
    }
    return result;
}

bool CLCValidateMediator2::checkValidStandardSubjectValue(const CLCKamokuCodeListCSV::Row& row,
                                                          std::string_view itemType,
                                                          std::string_view content, bool isAbstract,
                                                          int lineNo) {
    if (row.size() < 4) {
        throw SubjectWalkError("code list row too short");
    }
    const bool isMonetary = itemType == xbrl::kMonetaryItemType;
    const bool isString = itemType == xbrl::kStringItemType;
    // A row with text at index 3 belongs to an element without a value: the type has to be string
    // or empty with the abstract flag, or kEmptyItemType, and the content has to be empty. Both
    // failures can be reported together.
    if (!row[3].empty()) {
        bool result = true;
        const bool typePasses = (isString && isAbstract) || (itemType.empty() && isAbstract) ||
                                itemType == xbrl::kEmptyItemType;
        if (!typePasses) {
            CLCUtility::AddCsvErrorInfo(lineNo, 3, "HCL9040E");
            result = false;
        }
        // A monetary "0" counts as no content, so such an item gets the type entry alone.
        if (!content.empty() && !(content == "0" && isMonetary)) {
            CLCUtility::AddCsvErrorInfo(lineNo, 2, "HCL9810E");
            result = false;
        }
        return result;
    }
    // Where the row allows a value, this type passes without a look at the content.
    if (itemType == xbrl::kEmptyItemType) {
        return true;
    }
    // A wrong type ends the check before the content is read as an amount.
    if (!((isMonetary || isString) && !isAbstract)) {
        CLCUtility::AddCsvErrorInfo(lineNo, 3, "HCL9820E");
        return false;
    }
    return isMonetary ? CheckAmount(content, lineNo) : true;
}

// Compares the parent of each grandchild with the one its code list row names. A misplaced
// grandchild takes its descendants along, which get the same entry.
bool CLCValidateMediator2::CheckGrandchildren(const CLCKamokuCodeListCSV& codeList,
                                              const std::string& kind,
                                              const CLCAccountItem2& child) {
    bool result = true;
    for (auto grandchild = child.GetChildrenBegin2(); grandchild != child.GetChildrenEnd2();
         ++grandchild) {
        const CLCKamokuCodeListCSV::Row& row = RowOf(codeList, kind, *grandchild);
        // A missing or short row counts as misplaced here and does not end the walk as it would in
        // StandardRow.
        const bool placed = row.size() >= 6 && row[5] == grandchild->GetParentSbjId();
        if (!placed) {
            CLCUtility::AddCsvErrorInfo(grandchild->GetRowNo(), 5, "HCL8260E");
            setErrForChildren(*grandchild, 5, "HCL8260E");
            result = false;
        }
    }
    return result;
}

// Checks one occurrence of a tuple: first its name and whether it may stand here, then its
// children against the ordered list of expected ones. The early returns leave the children
// uncompared.
bool CLCValidateMediator2::checkValidStandardSubjectRequiredItem(
    const CLCKamokuCodeListCSV& codeList, const std::string& kind, const CLCAccountItem2& item,
    int lineNo) {
    const std::string_view subjectId = item.GetSubjectId();
    const int layer = item.GetLayerNo();
    bool result = true;

    const auto named = m_mapSbjIdName.find(subjectId);
    if (named != m_mapSbjIdName.end() && named->second != item.GetSubjectName()) {
        CLCUtility::AddCsvErrorInfo(lineNo, 1, "HCL8250E");
        result = false;
    } else {
        m_mapSbjIdName.emplace(subjectId, item.GetSubjectName());
        // A new tuple is added; a known one passes only while it is open. X at layer 3 followed by
        // X at layer 3 passes with check type 1. Another item of layer 3 between them closes X,
        // and the second X is refused.
        if (m_TupleChecker.isExistTuple(subjectId)) {
            if (m_TupleChecker.isOpenType(subjectId)) {
                // For an open tuple, type 3 means that nothing is open at this layer, so the tuple
                // has turned up at a depth other than its own.
                if (m_TupleChecker.getCheckType(layer, subjectId) == 3) {
                    CLCUtility::AddCsvErrorInfo(lineNo, 5, "HCL8260E");
                    return false;
                }
            } else {
                // Closed by another tuple or item of its layer: it may not come back.
                CLCUtility::AddCsvErrorInfo(lineNo, 5, "HCL8260E");
                // The refused tuple still ends what is open at its layer and deeper, as an item
                // that is no tuple would.
                m_TupleChecker.close(layer);
                return false;
            }
        } else {
            // Cannot be refused, since isExistTuple has just found no such ID.
            m_TupleChecker.add(layer, subjectId);
        }
    }

    const std::vector<CHILD_ITEM>* children = codeList.FindChildList(kind, subjectId);
    if (children == nullptr) {
        return result;
    }
    const std::vector<CHILD_ITEM>& expected = *children;
    // Children and expected entries are walked in step. With a, b, c expected and a, c present, a
    // matches, b is passed over and noted if required, then c matches.
    size_t position = 0;
    bool missingRequired = false;
    auto child = item.GetChildrenBegin2();
    while (child != item.GetChildrenEnd2() && position < expected.size()) {
        if (!CheckGrandchildren(codeList, kind, *child)) {
            result = false;
        }
        const std::string key =
            CLCKamokuCodeListCSV::generateKey(kind, std::string(child->GetSubjectId()));
        // The whole list is searched, so that a child which merely comes out of order is told from
        // one that does not belong to the tuple.
        const bool listed =
            std::any_of(expected.begin(), expected.end(),
                        [&](const CHILD_ITEM& entry) { return entry.strKey == key; });
        if (!listed) {
            CLCUtility::AddCsvErrorInfo(child->GetRowNo(), 5, "HCL8260E");
            setErrForChildren(*child, 5, "HCL8260E");
            result = false;
            ++child;
        } else if (expected[position].strKey == key) {
            ++child;
            ++position;
        } else {
            // Only entries marked "1" have to be present; others are passed over without a trace.
            if (expected[position].strRequired == "1") {
                missingRequired = true;
            }
            ++position;
        }
    }
    // The children may run out first, so the expected entries not reached are searched for
    // required ones as well.
    if (!missingRequired) {
        missingRequired =
            std::any_of(expected.begin() + static_cast<std::ptrdiff_t>(position), expected.end(),
                        [](const CHILD_ITEM& entry) { return entry.strRequired == "1"; });
    }
    // Children remain when the expected entries run out first. With a, b expected and b, a
    // present, a is passed over, b matches, and the late a is reported here.
    for (; child != item.GetChildrenEnd2(); ++child) {
        CLCUtility::AddCsvErrorInfo(child->GetRowNo(), 5, "HCL8260E");
        setErrForChildren(*child, 5, "HCL8260E");
        result = false;
    }
    if (missingRequired) {
        // One entry on the tuple's own line, however many required children are missing.
        CLCUtility::AddCsvErrorInfo(lineNo, 5, "HCL8260E");
        result = false;
    }
    return result;
}

// Adds the entry for the descendants but not for the item itself, which the callers report just
// before.
void CLCValidateMediator2::setErrForChildren(const CLCAccountItem2& item, int column,
                                             const std::string& code) {
    // Depth first in file order, with a work list instead of one call per level.
    std::vector<const CLCAccountItem2*> pending;
    const auto pushChildren = [&pending](const CLCAccountItem2& parent) {
        const size_t first = pending.size();
        for (auto child = parent.GetChildrenBegin2(); child != parent.GetChildrenEnd2(); ++child) {
            pending.push_back(&*child);
        }
        // Work is taken from the back, so only the part just added is reversed: children a, b lie
        // as b, a, and a comes out first, with its own children ahead of b.
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
    };
    pushChildren(item);
    while (!pending.empty()) {
        const CLCAccountItem2* child = pending.back();
        pending.pop_back();
        CLCUtility::AddCsvErrorInfo(child->GetRowNo(), column, code);
        pushChildren(*child);
    }
}

void CLCValidateMediator2::ClearSeenSbjIds(size_t expected) {
    m_vecSeenSbjId.clear();
    m_nSeenSbjIdCount = 0;
    if (expected != 0) {
        // The slot count has to be a power of two, because probes wrap with a mask. For 100 items,
        // 200 is rounded up to 256, enough to take 100 IDs without growing.
        GrowSeenSbjIds(std::bit_ceil(expected * 2));
    }
}

// Moves the filled slots into a larger table. `slots` has to be a power of two above the number of
// stored IDs, or the probe below would find no free slot and never end.
void CLCValidateMediator2::GrowSeenSbjIds(size_t slots) {
    std::vector<SeenSbjId> grown(slots);
    for (const SeenSbjId& slot : m_vecSeenSbjId) {
        if (slot.data != nullptr) {
            // The hash is computed anew, because a slot keeps only its upper 32 bits and the
            // position needs the low ones. Stored IDs differ from each other, so the first free
            // slot will do without a comparison.
            size_t at = IdHash(slot.Id()) & (slots - 1);
            while (grown[at].data != nullptr) {
                at = (at + 1) & (slots - 1);
            }
            grown[at] = slot;
        }
    }
    m_vecSeenSbjId = std::move(grown);
}

size_t CLCValidateMediator2::IdHash(std::string_view id) {
    // Eight bytes at a time (the IDs are short, and every item's is hashed), then mixed so that
    // every byte reaches the low bits the table is indexed by.
    uint64_t hash = 0x9E3779B97F4A7C15ULL ^ id.size();
    const auto mix = [&hash](uint64_t word) { hash = (hash ^ word) * 0xFF51AFD7ED558CCDULL; };
    const auto load = [&id](size_t at) {
        uint64_t word;
        // memcpy reads a word at any alignment. The result depends on the machine's byte order, so
        // the hash is good only inside the process.
        std::memcpy(&word, id.data() + at, sizeof word);
        return word;
    };
    // Short IDs are packed byte by byte, because an eight-byte load would read past their end.
    if (id.size() < 8) {
        uint64_t word = 0;
        for (const char c : id) {
            word = (word << 8) | static_cast<unsigned char>(c);
        }
        mix(word);
    } else {
        // The strict bound leaves the end to the last load. For 20 bytes the loop loads at 0 and 8
        // and the last word starts at 12; for 8 bytes the loop does nothing.
        for (size_t at = 0; at + 8 < id.size(); at += 8) {
            mix(load(at));
        }
        mix(load(id.size() - 8));  // the last eight bytes, overlapping the word before
    }
    // A product carries changes only towards higher bits, and the shifts bring them down again.
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53ULL;
    hash ^= hash >> 33;
    return static_cast<size_t>(hash);
}

// Records a new ID and returns true, or returns false when it is already there. The slot points
// into the caller's text, which has to stay alive and unchanged until ClearSeenSbjIds.
bool CLCValidateMediator2::InsertSeenSbjId(std::string_view subjectId) {
    // Also covers an empty table, which grows to 64 slots before the mask is taken from its size.
    if ((m_nSeenSbjIdCount + 1) * 2 > m_vecSeenSbjId.size()) {
        // At most half full, so that a probe ends soon at a free slot.
        GrowSeenSbjIds(std::max<size_t>(64, m_vecSeenSbjId.size() * 2));
    }
    // A slot stores the length in 32 bits, and a longer one would be cut by the cast below.
    if (subjectId.size() > UINT32_MAX) {
        throw std::length_error("subject ID out of the table's range");
    }
    const uint64_t hash = IdHash(subjectId);
    // The tag comes from the upper half of the hash and the position from the low bits, so it can
    // tell apart IDs that meet at one slot before their bytes are compared.
    const auto tag = static_cast<uint32_t>(hash >> 32);
    const auto size = static_cast<uint32_t>(subjectId.size());
    const size_t mask = m_vecSeenSbjId.size() - 1;
    // Probes slot after slot and wraps from the last to the first; a free slot is certain because
    // the table is at most half full.
    for (size_t at = static_cast<size_t>(hash) & mask;; at = (at + 1) & mask) {
        SeenSbjId& slot = m_vecSeenSbjId[at];
        // A free slot proves the ID new, since slots are never emptied one by one.
        if (slot.data == nullptr) {
            slot = {tag, size, subjectId.data()};
            ++m_nSeenSbjIdCount;
            return true;
        }
        // The sizes have to agree before memcmp, which reads that many bytes from both sides.
        if (slot.hashTag == tag && slot.size == size &&
            std::memcmp(slot.data, subjectId.data(), size) == 0) {
            return false;
        }
    }
}
