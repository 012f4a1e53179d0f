// quarvel-check fix IN [OUT]: writes a copy of a CSV file with the mechanical faults of files
// saved from a spreadsheet corrected - only changes that lose nothing - and checks the copy.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "QuarvelCheckCsv.h"
#include "QuarvelCheckDefinition.h"
#include "QuarvelCheckNames.h"

struct QuarvelCheckChange {
    // What was done to a whole line, or why it was left alone.
    enum class Line {
        kNone,              // a change of a cell
        kBlankRemoved,      // a blank line removed
        kHeaderRemoved,     // a header row removed
        kColumnsRemoved,    // nCount empty columns past the form's nExpected removed
        kNoFormatKind,      // left alone: the form has no format kind strBefore
        kOtherColumnCount,  // left alone: nCount columns, the form has nExpected
        // Past the first 1000 of their sort, changes and lines left alone are counted, not
        // listed: one entry (line 0) says how many more (nCount).
        kMoreChanges,
        kMoreLeftAlone
    };
    std::size_t nLine = 0;    // from 1
    std::size_t nColumn = 0;  // from 1; 0 for a change of the whole line
    std::string strColumnName;
    std::string strBefore;
    std::string strAfter;
    // For a whole line: what was done to it ("blank line removed"), or why it was left alone,
    // in English (the report says it in the reader's language from `line` and the counts).
    std::string strWhat;
    bool bLeftAlone = false;  // nothing was changed: strWhat says why
    Line line = Line::kNone;
    std::size_t nCount = 0;
    std::size_t nExpected = 0;
};

// What fixing one file did: the copy written and every change made to it.
struct QuarvelCheckFixOutcome {
    std::string strIn;
    std::string strOut;
    QuarvelCheckTarget target;  // what IN's name asks for
    bool bHaveDefinition = false;
    QuarvelCheckCsv::Encoding encoding = QuarvelCheckCsv::Encoding::kWindows31j;
    std::vector<QuarvelCheckChange> vecChanges;
    // The lines whose line end became CR LF, as runs: the first and the last line of each, so
    // that a file saved with LF line ends costs two numbers.
    std::vector<std::size_t> vecLineEnds;
};

class QuarvelCheckFixer {
public:
    explicit QuarvelCheckFixer(std::string bundlePath) : m_strBundlePath(std::move(bundlePath)) {}

    // The report in Japanese (the default: English).
    void SetJapanese(bool japanese) { m_bJapanese = japanese; }

    // The whole command: fix `in` into `out` (empty: IN's name in a "fixed" folder beside it),
    // print every change, then check the copy. Returns the exit status: 0 when the copy was
    // written and conforms, 1 otherwise.
    int Run(const std::string& in, const std::string& out, std::ostream& report, bool json);

    // Fixing alone: writes the corrected copy of `in` to `out` (empty: the default output).
    // False with `error` (names escaped) when nothing was written.
    bool FixFile(const std::string& in, const std::string& out, QuarvelCheckFixOutcome& outcome,
                 std::string& error) const;
    // Reporting alone: the copy's name and every change, for people.
    static void PrintChanges(const QuarvelCheckFixOutcome& outcome, std::ostream& report,
                             bool japanese = false);
    // What was done to a whole line, or why it was left alone, in the reader's language.
    static std::string LineWords(const QuarvelCheckChange& change, bool japanese);
    // Checks the copy as "quarvel-check OUT" would; returns that exit status.
    int CheckCopy(const QuarvelCheckFixOutcome& outcome, std::ostream& report, bool json) const;

    // The corrected Windows-31J bytes of a decoded, split file. `definition` (may be null) says
    // what each column wants; `rowKinds` whether column 2 is a row kind (breakdown statements).
    // Blank lines, a leading header row and empty columns past the form's count are removed, a
    // shortened format kind restored; lines the form has no report for are left alone (listed in
    // `changes`; past the first 1000 changes, and the first 1000 lines left alone, the rest are
    // counted in one entry each); `lineEndsChanged` gets the runs of lines whose line end became
    // CR LF, as vecLineEnds holds them. False with `error` naming line and column of every
    // character that has no Windows-31J form (the first kMaxUnencodableListed of them, and how
    // many more), in Japanese when asked.
    static bool Fix(const QuarvelCheckCsv& csv, const QuarvelCheckDefinition* definition,
                    bool rowKinds, std::string& bytes, std::vector<QuarvelCheckChange>& changes,
                    std::vector<std::size_t>& lineEndsChanged, std::string& error,
                    bool japanese = false);
    static constexpr std::size_t kMaxUnencodableListed = 100;

    // The value a column wants made of `value` by lossless changes only; `value` itself when
    // nothing applies.
    static std::string FixCell(const QuarvelCheckColumn& wants, const std::string& value);

    static std::string HalfwidthKatakanaToFullwidth(const std::string& value);
    // Full-width digits (and sign, and point for decimals) half-width; thousands separators
    // removed when they stand every three digits.
    static std::string PlainNumber(const std::string& value, bool decimal);
    static std::string ZeroPadded(const std::string& value, std::size_t width);
    // ASCII letters and digits as their full-width forms (ABC1 -> ＡＢＣ１).
    static std::string FullwidthAsciiAlnum(const std::string& value);
    // The repairs of one whole line and of its column count, each recorded in `changes`; false
    // when the line goes. `first` and `last`: the record is the file's first or last.
    static bool TidyLine(QuarvelCheckCsv::Record& record, bool first, bool last,
                         const QuarvelCheckDefinition& definition,
                         std::vector<QuarvelCheckChange>& changes);

    // IN's name in a "fixed" folder beside IN.
    static std::string DefaultOutput(const std::string& in);

    // Writes a new file through a temporary file in the same folder, flushed to disk, then
    // linked into place: an existing file is never replaced, and a failure leaves nothing behind.
    static bool WriteNewFile(const std::string& path, const std::string& bytes, std::string& error);

private:
    std::string m_strBundlePath;
    bool m_bJapanese = false;
};
