#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "CLCCsvFile.h"
#include "CLCDOMParser.h"

// One rule of the check definition: a column, a kind of check with its parameters, the error
// code to report and whether checking goes on after a failure.
//
// A failing rule adds one entry (its line, its column as written, its code) and returns its
// continue flag, so a rule whose `continue` is not "TRUE" stops its rule set.
//
// Most rules look at one line at a time and change nothing while checking, so any number of
// statement files may check with one such rule; a rule that remembers what it saw in a file
// (HoldsFileState) needs a copy of its own for every file.
class CLCValidItem {
public:
    using Row = CLCCsvFile::Row;
    // The kinds a rule set tells apart to test a row without calling the rule (see
    // CLCAccountBookValidator::DoCheck); every other kind is kOther.
    enum class Kind : uint8_t {
        kOther,
        kElementsCount,
        kExist,
        kNotExist,
        kLength,
        kSelect,
        kCharType,
        kRange
    };

    CLCValidItem() = default;
    virtual ~CLCValidItem() = default;
    CLCValidItem& operator=(const CLCValidItem&) = delete;

    // Checks the row of line lineNo (for most rules its field at the rule's column). Throws
    // std::out_of_range when the row has no such field (the rule set turns that into the generic
    // error).
    virtual bool DoCheckLine(const Row& row, int lineNo) = 0;
    // Reads the rule's attributes and parameters at the parser's `valid` element.
    virtual bool SetDefinition(CLCDOMParser* parser, const std::string& itemId) = 0;
    // A rule of its own with this rule's definition and state (a rule that has checked no line
    // yet gives a fresh rule of the same definition).
    virtual std::unique_ptr<CLCValidItem> Clone() const = 0;
    // Whether checking a line changes the rule (it remembers earlier lines of the file).
    virtual bool HoldsFileState() const { return false; }

    // The rule of the `valid` element at the parser, or null when its kind is unknown (the
    // generic error) or its definition cannot be read.
    static std::unique_ptr<CLCValidItem> CreateValidItem(CLCDOMParser* parser,
                                                         const std::string& itemId);

    bool SetCommonInfo(CLCDOMParser* parser, const std::string& itemId);
    Kind GetKind() const { return m_eKind; }
    int GetTargetColumnIdx() const { return m_nColumnIdx; }
    const std::string& GetErrorCode() const { return m_strErrorCode; }

    // The row's field at columnIdx; throws std::out_of_range when there is none.
    static std::string_view FieldAt(const Row& row, int columnIdx) {
        // A negative index turns into one past any row.
        if (static_cast<size_t>(columnIdx) >= row.size()) {
            ThrowNoField();
        }
        return row[static_cast<size_t>(columnIdx)];
    }

protected:
    explicit CLCValidItem(Kind kind) : m_eKind(kind) {}
    // Only Clone copies a rule.
    CLCValidItem(const CLCValidItem&) = default;

    // Adds the rule's entry for line lineNo, logs the message and returns the continue flag.
    bool ReportFailure(int lineNo, const char* source, int64_t line, const char* function,
                       const char* message) const;
    // The numeric attribute at the parser (an absent one reads 0) into `value`; false, with the
    // value untouched, for anything but a decimal number within [min, max].
    static bool ReadNumber(CLCDOMParser* parser, const char* name, int64_t min, int64_t max,
                           int& value);
    // A 1-based column attribute (0 when absent) as a 0-based index.
    static bool ReadColumnIdx(CLCDOMParser* parser, const char* name, int& columnIdx);
    // Calls read() with the parser on every `content` child of the `valid` element, or only on
    // the first child element when it is a `content` (firstOnly). The parser returns to the
    // `valid` element. False when a read() returned false (the rest is not read).
    template <typename Read>
    static bool ForEachContent(CLCDOMParser* parser, bool firstOnly, Read read);

    std::string m_strItemId;
    std::string m_strColumn;
    std::string m_strErrorCode;
    int m_nColumnIdx = -1;
    bool m_bContinue = false;
    bool m_bOutputRow = false;

private:
    Kind m_eKind = Kind::kOther;

    [[noreturn]] static void ThrowNoField();
};

template <typename Read>
bool CLCValidItem::ForEachContent(CLCDOMParser* parser, bool firstOnly, Read read) {
    if (parser->MoveFirstChild() != 0) {
        return true;
    }
    bool readable = true;
    do {
        if (parser->GetNodeName() == "content") {
            if constexpr (std::is_same_v<decltype(read(parser)), bool>) {
                readable = read(parser);
            } else {
                read(parser);
            }
        }
        if (firstOnly) {
            break;
        }
    } while (readable && parser->MoveNextSibling() == 0);
    parser->MoveParent();
    return readable;
}
