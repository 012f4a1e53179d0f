/*
 * Makes a corrected copy of a CSV in Windows-31J with CR LF line ends, reports the changes and
 * checks the copy. Run calls FixFile, which loads the input, looks for the definition its name
 * points to and hands both to Fix; the copy is written only if Fix succeeds, and PrintChanges and
 * CheckCopy follow. Fix takes one record at a time: TidyLine settles the line and its columns,
 * FixCell mends the values, and the result is encoded. A QuarvelCheckFixOutcome carries the
 * findings from step to step.
 */
#include "QuarvelCheckFixer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <regex>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "QuarvelCheckBatch.h"
#include "QuarvelCheckFile.h"
#include "QuarvelCheckNames.h"
#include "QuarvelCheckText.h"

namespace fs = std::filesystem;

namespace {

// The range takes in the halfwidth punctuation before the kana and the two sound marks at its end.
// All of it lies in single UTF-16 units, which lets the caller step through a run one unit at a
// time.
bool IsHalfwidthKatakana(UChar32 c) {
    return c >= 0xFF61 && c <= 0xFF9F;
}

std::string ToUtf8(const icu::UnicodeString& text) {
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

// Replaces every occurrence of a map's keys in one pass over the text: each position is looked at
// once, whatever the number of replacements.
std::string Replaced(std::string_view text,
                     const std::vector<std::pair<std::string, std::string>>& map) {
    // Replacements go to `result` and are not looked at again, so one pair's output cannot trigger
    // another pair. Where two keys match at the same place, the earlier pair in the map wins. Keys
    // must not be empty: an empty key would match without moving `at` on.
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto match = std::find_if(map.begin(), map.end(), [&](const auto& pair) {
            // substr stops at the end of the text, so a key longer than what is left compares
            // unequal. A UTF-8 key cannot match from the middle of another character, which makes
            // the byte-by-byte walk work for multibyte text.
            return text.substr(at, pair.first.size()) == pair.first;
        });
        if (match == map.end()) {
            result += text[at++];
        } else {
            result += match->second;
            at += match->first.size();
        }
    }
    return result;
}

const std::vector<std::pair<std::string, std::string>>& FullwidthDigits() {
    // Built on the first call and shared afterwards. Two different minus characters both become
    // the ASCII hyphen.
    static const std::vector<std::pair<std::string, std::string>> kMap = {
        {"０", "0"}, {"１", "1"}, {"２", "2"}, {"３", "3"}, {"４", "4"}, {"５", "5"}, {"６", "6"},
        {"７", "7"}, {"８", "8"}, {"９", "9"}, {"－", "-"}, {"−", "-"},  {"＋", "+"}};
    return kMap;
}

// These are the characters that make a CSV value need its quotes: the separator, the quote itself
// and the line end characters.
bool Special(const std::string& value) {
    return value.find_first_of(",\"\r\n") != std::string::npos;
}

// The field as written for a new value: quoted only when it was and still needs to be.
std::string RawFor(const QuarvelCheckCsv::Field& field, const std::string& value) {
    return field.bQuoted && Special(value) ? "\"" + value + "\"" : value;
}

std::string FieldValue(const QuarvelCheckCsv::Record& record, std::size_t index) {
    // A record shorter than asked gives an empty string, so Fix can ask for the row kind of a line
    // that has a single field.
    return index < record.vecFields.size() ? std::string(record.vecFields[index].strValue)
                                           : std::string();
}

// Every text of the fix report, [0] English and [1] Japanese; {1}, {2}, ... stand for the values
// (QuarvelCheckText::Filled).
struct FixWords {
    const char* szHeading;
    // Follows the heading when bHaveDefinition is false; TidyLine and FixCell have not run for
    // such a file.
    const char* szNoDefinition;
    const char* szRecoded;
    const char* szUtf8;
    const char* szUtf8WithBom;
    const char* szLineEnd;
    // {1} is the first line of a run and {2} its last; a run of one line uses szLineEnd.
    const char* szLineEnds;
    // This and the two texts after it are openings only: PrintChanges puts the words of the change
    // behind them.
    const char* szLine;
    const char* szCell;
    const char* szCellNamed;
    const char* szBlankRemoved;
    const char* szHeaderRemoved;
    const char* szColumnsRemoved;
    const char* szNoFormatKind;
    const char* szOtherColumnCount;
    const char* szMoreChanges;
    const char* szMoreLeftAlone;
    // The first form is for a count of exactly 1, the second for every other count, 0 included.
    // The Japanese forms are alike, but both must be there.
    const char* szChanges[2];    // one, more
    const char* szLeftAlone[2];  // one, more
    const char* szCopy;
    const char* szNothingWritten;
    const char* szNotAFile;
    const char* szExists;
    // Fix writes one of these for each listed cell and joins them with szUnencodableSeparator, so
    // the text has no closing punctuation of its own.
    const char* szUnencodable;
    const char* szUnencodableSeparator;
    const char* szMoreUnencodable;
};

// FixWordsFor picks the entry by position, so the order English, Japanese must stay. The Japanese
// texts for unlisted changes and lines name the limit of 1000 themselves and must be edited
// together with kMaxListedChanges.
constexpr FixWords kFixWords[2] = {
    {
        .szHeading = "fix: {1} → {2}",
        .szNoDefinition = "(no column definition for this name: only the encoding and line ends "
                          "are fixed)",
        .szRecoded = "  file: {1} → Windows-31J",
        .szUtf8 = "UTF-8",
        .szUtf8WithBom = "UTF-8 with byte order mark",
        .szLineEnd = "  line {1}: line end → CR LF",
        .szLineEnds = "  lines {1}-{2}: line end → CR LF",
        .szLine = "  line {1}: ",
        .szCell = "  line {1}, column {2}: ",
        .szCellNamed = "  line {1}, column {2} {3}: ",
        .szBlankRemoved = "blank line removed",
        .szHeaderRemoved = "header row removed",
        .szColumnsRemoved = "{1} empty column(s) past the form's {2} removed",
        .szNoFormatKind = "left alone: the form has no format kind \"{1}\"",
        .szOtherColumnCount = "left alone: {1} columns, the form has {2}",
        .szMoreChanges = "  … {1} more changes, not listed",
        .szMoreLeftAlone = "  … {1} more lines left alone, not listed",
        .szChanges = {"  {1} change", "  {1} changes"},
        .szLeftAlone = {", {1} line left alone", ", {1} lines left alone"},
        .szCopy = "The copy:",
        .szNothingWritten = "fix: {1}; nothing written",
        .szNotAFile = "{1} is not a file",
        .szExists = "{1} exists already",
        .szUnencodable = "line {1}, column {2}: {3} has no Windows-31J form",
        .szUnencodableSeparator = "; ",
        .szMoreUnencodable = "; and {1} more such characters",
    },
    {
        .szHeading = "fix: {1} → {2}",
        .szNoDefinition = "（この名前の様式には列の定義がない: 文字コードと改行だけを直す）",
        .szRecoded = "  ファイル: {1} → Windows-31J",
        .szUtf8 = "UTF-8",
        .szUtf8WithBom = "バイト順マーク付きUTF-8",
        .szLineEnd = "  {1}行目: 改行 → CR LF",
        .szLineEnds = "  {1}～{2}行目: 改行 → CR LF",
        .szLine = "  {1}行目: ",
        .szCell = "  {1}行目 {2}列: ",
        .szCellNamed = "  {1}行目 {2}列 {3}: ",
        .szBlankRemoved = "空行を削除",
        .szHeaderRemoved = "見出し行を削除",
        .szColumnsRemoved = "様式の{2}列を超える空の列を{1}列削除",
        .szNoFormatKind = "そのまま: この様式にフォーマット区分「{1}」はない",
        .szOtherColumnCount = "そのまま: {1}列（この様式は{2}列）",
        .szMoreChanges = "  … ほかに変更 {1}件（一覧は最初の1000件まで）",
        .szMoreLeftAlone = "  … ほかにそのままの行 {1}行（一覧は最初の1000行まで）",
        .szChanges = {"  変更 {1}件", "  変更 {1}件"},
        .szLeftAlone = {"、そのままの行 {1}行", "、そのままの行 {1}行"},
        .szCopy = "写し:",
        .szNothingWritten = "fix: {1}。何も書いていない",
        .szNotAFile = "{1} はファイルではない",
        .szExists = "{1} がすでにある",
        .szUnencodable = "{1}行目 {2}列: {3} はWindows-31Jにない文字",
        .szUnencodableSeparator = "、",
        .szMoreUnencodable = "、ほかに同じような文字 {1}か所",
    },
};

const FixWords& FixWordsFor(bool japanese) {
    return kFixWords[japanese ? 1 : 0];
}

void PrintLineEndChanges(const std::vector<std::size_t>& runs, std::ostream& report,
                         const FixWords& words) {
    // Runs of lines, so that a file saved with LF line ends gives one line of report.
    for (std::size_t i = 0; i + 1 < runs.size(); i += 2) {
        const std::string first = std::to_string(runs[i]);
        report << (runs[i] == runs[i + 1]
                       ? QuarvelCheckText::Filled(words.szLineEnd, {first})
                       : QuarvelCheckText::Filled(words.szLineEnds,
                                                  {first, std::to_string(runs[i + 1])}))
               << '\n';
    }
}

std::size_t LinesIn(const std::vector<std::size_t>& runs) {
    std::size_t lines = 0;
    for (std::size_t i = 0; i + 1 < runs.size(); i += 2) {
        // Both ends of a run count: {3, 3, 7, 9} gives 1 + 3 = 4 lines.
        lines += runs[i + 1] - runs[i] + 1;
    }
    return lines;
}

const char* EncodingName(QuarvelCheckCsv::Encoding encoding, const FixWords& words) {
    // The switch has no default; Windows-31J leaves it by break and gets its name from the return
    // below. PrintChanges asks for a name only when the input was in another encoding.
    switch (encoding) {
        case QuarvelCheckCsv::Encoding::kUtf8:
            return words.szUtf8;
        case QuarvelCheckCsv::Encoding::kUtf8WithBom:
            return words.szUtf8WithBom;
        case QuarvelCheckCsv::Encoding::kWindows31j:
            break;
    }
    return "Windows-31J";
}

// A line's change with its words in English, as the change records keep them.
QuarvelCheckChange LineChange(std::size_t line, QuarvelCheckChange::Line what,
                              std::size_t count = 0, std::size_t expected = 0,
                              std::string value = {}) {
    QuarvelCheckChange change;
    change.nLine = line;
    change.line = what;
    change.nCount = count;
    change.nExpected = expected;
    change.strBefore = std::move(value);
    // These three sorts report a line that was not mended. The flag decides which of the two
    // counters takes the entry, both in ChangeList and in PrintChanges.
    change.bLeftAlone = what == QuarvelCheckChange::Line::kNoFormatKind ||
                        what == QuarvelCheckChange::Line::kOtherColumnCount ||
                        what == QuarvelCheckChange::Line::kMoreLeftAlone;
    // LineWords reads the sort, the counts and the value from the change, so this must come after
    // they are set.
    change.strWhat = QuarvelCheckFixer::LineWords(change, false);
    return change;
}

// Changes past this many (and lines left alone past this many) are counted, not listed: a file
// of millions of faulty lines gets a report (and a memory) of a bounded size.
constexpr std::size_t kMaxListedChanges = 1000;

// The changes of a file in the order they are reported - whole lines first, then cells - with
// the first ones of each sort listed and the rest counted.
class ChangeList {
public:
    void AddLines(std::vector<QuarvelCheckChange>& changes) {
        for (QuarvelCheckChange& change : changes) {
            Add(m_vecLines, std::move(change));
        }
        // Fix uses the same vector for every record; without clearing it, the moved-from entries
        // would be added again with the next one.
        changes.clear();
    }
    void AddCell(QuarvelCheckChange change) { Add(m_vecCells, std::move(change)); }
    void MoveTo(std::vector<QuarvelCheckChange>& changes) {
        // Entries arrive record by record, lines and cells mixed; taking the two lists in turn
        // gives the reported order.
        for (auto* list : {&m_vecLines, &m_vecCells}) {
            changes.insert(changes.end(), std::make_move_iterator(list->begin()),
                           std::make_move_iterator(list->end()));
        }
        using Line = QuarvelCheckChange::Line;
        // With 1200 changes, 1000 entries are listed and one closing entry carries the count 200.
        // It has line number 0, as it belongs to no single line.
        if (m_nChanged > kMaxListedChanges) {
            changes.push_back(LineChange(0, Line::kMoreChanges, m_nChanged - kMaxListedChanges));
        }
        if (m_nLeftAlone > kMaxListedChanges) {
            changes.push_back(
                LineChange(0, Line::kMoreLeftAlone, m_nLeftAlone - kMaxListedChanges));
        }
    }

private:
    void Add(std::vector<QuarvelCheckChange>& list, QuarvelCheckChange change) {
        // The counter goes up even when the entry is dropped, which is how MoveTo knows the rest.
        // Line and cell changes share one limit, while lines left alone have their own, so a flood
        // of one sort cannot hide the other.
        if (++(change.bLeftAlone ? m_nLeftAlone : m_nChanged) <= kMaxListedChanges) {
            list.push_back(std::move(change));
        }
    }

    std::vector<QuarvelCheckChange> m_vecLines;
    std::vector<QuarvelCheckChange> m_vecCells;
    // Counts the changes of both lists together, listed or not.
    std::size_t m_nChanged = 0;
    std::size_t m_nLeftAlone = 0;
};

}  // namespace

std::string QuarvelCheckFixer::HalfwidthKatakanaToFullwidth(const std::string& value) {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(value);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status)) {
        // Without the normalizer the value goes back as it came, and the cell counts as unchanged.
        return value;
    }
    icu::UnicodeString result;
    bool changed = false;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        // Everything outside the halfwidth range is copied as it is. NFKC over the whole value
        // would also turn fullwidth letters and digits into ASCII, the opposite of what
        // FullwidthAsciiAlnum does next.
        if (!IsHalfwidthKatakana(c)) {
            result.append(c);
            i += U16_LENGTH(c);
            continue;
        }
        // A run at once, so that a sound mark joins the kana before it (ｶﾞ → ガ).
        int32_t end = i;
        while (end < text.length() && IsHalfwidthKatakana(text.char32At(end))) {
            ++end;
        }
        // NFKC gives the fullwidth kana and joins a following sound mark where a joined character
        // exists. A mark left over comes out as a combining character, which the replacements
        // below turn into a spacing one.
        icu::UnicodeString run = nfkc->normalize(text.tempSubStringBetween(i, end), status);
        // A sound mark with nothing to join stays a mark of its own.
        run.findAndReplace(icu::UnicodeString(static_cast<UChar32>(0x3099)),
                           icu::UnicodeString(static_cast<UChar32>(0x309B)));
        run.findAndReplace(icu::UnicodeString(static_cast<UChar32>(0x309A)),
                           icu::UnicodeString(static_cast<UChar32>(0x309C)));
        // ﾜﾞ and ｦﾞ join into ヷ and ヺ, which Windows-31J cannot hold: the kana and a mark of
        // its own say the same in characters the file can keep.
        run.findAndReplace(icu::UnicodeString(static_cast<UChar32>(0x30F7)),
                           icu::UnicodeString(u"\u30EF\u309B"));
        run.findAndReplace(icu::UnicodeString(static_cast<UChar32>(0x30FA)),
                           icu::UnicodeString(u"\u30F2\u309B"));
        result.append(run);
        changed = true;
        i = end;
    }
    // A value with no halfwidth kana returns its original bytes, not a round trip through UTF-16.
    // A normalizer failure part way also gives back the input instead of a partial result.
    return changed && U_SUCCESS(status) ? ToUtf8(result) : value;
}

std::string QuarvelCheckFixer::PlainNumber(const std::string& value, bool decimal) {
    // Digits and signs become ASCII whatever the rest of the value is: "１２円" gives "12円", and the
    // check still finds the last character.
    std::string plain = Replaced(value, FullwidthDigits());
    // The fullwidth point is changed for decimal columns only: "１．５" becomes "1.5" there but "1．5"
    // in an amount column.
    if (decimal) {
        plain = Replaced(plain, {{"．", "."}});
    }
    // Commas go only where they group digits by three; any other comma is the writer's meaning.
    // A first group of 0 groups nothing: "0,750" is a decimal comma or a list, never 750.
    // No amount is longer than this with its separators: the pattern is not tried on long text.
    constexpr std::size_t kLongestGroupedNumber = 64;
    // The length is in bytes, and a fullwidth comma still counts as three here. Longer text keeps
    // its mended digits but loses no commas.
    if (plain.size() > kLongestGroupedNumber) {
        return plain;
    }
    // "12,345" and "-1,234,567.5" match; "1,23" and "1234,567" do not, as their groups are uneven.
    // At least one comma is required, so plain numbers fall through unchanged.
    static const std::regex kGrouped(R"(^[+-]?[1-9][0-9]{0,2}(,[0-9]{3})+(\.[0-9]+)?$)");
    // Fullwidth commas are changed in a second string only. If the pattern fails, `plain` is
    // returned with the commas as they were typed: "１，２３４" ends as "1234", but "１，２" as "1，2".
    std::string grouped = Replaced(plain, {{"，", ","}});
    if (std::regex_match(grouped, kGrouped)) {
        grouped.erase(std::remove(grouped.begin(), grouped.end(), ','), grouped.end());
        return grouped;
    }
    return plain;
}

std::string QuarvelCheckFixer::FullwidthAsciiAlnum(const std::string& value) {
    std::string out;
    for (const char c : value) {
        // Bytes of multibyte UTF-8 characters lie outside these three ranges and are copied one by
        // one, so text that is already fullwidth passes through whole.
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!alnum) {
            out += c;
            continue;
        }
        // U+FF10 onwards mirror ASCII from '0' (0x30): U+FF00 + (c - 0x20).
        const unsigned code = 0xFF00u + static_cast<unsigned>(c - 0x20);
        // Writes the code point as three UTF-8 bytes. For 'A' (0x41) the code is 0xFF21, which
        // gives EF BC A1.
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

std::string QuarvelCheckFixer::ZeroPadded(const std::string& value, std::size_t width) {
    const bool digits =
        !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
    // "42" with width 5 becomes "00042". An empty value is not filled with zeros, and one that is
    // too long or holds anything but ASCII digits stays for the check to report.
    return digits && value.size() < width ? std::string(width - value.size(), '0') + value : value;
}

// Applies each rule the column asks for to the result of the one before, so the order counts:
// PlainNumber must come before ZeroPadded, which pads ASCII digits only. A column with no such
// rules and no registration number gives the value back unchanged, which Fix takes as nothing to
// do.
std::string QuarvelCheckFixer::FixCell(const QuarvelCheckColumn& wants, const std::string& value) {
    std::string fixed = value;
    if (wants.bFullWidth) {
        fixed = FullwidthAsciiAlnum(HalfwidthKatakanaToFullwidth(fixed));
    }
    // A registration number is written with its "T" on invoices; the form wants the digits.
    const bool digits13 = fixed.size() == 14 && fixed[0] == 'T' &&
                          fixed.find_first_not_of("0123456789", 1) == std::string::npos;
    // "T1234567890123" has 14 characters and loses the first. The column's name must say it is a
    // registration number, as the same shape could mean something else in another column.
    if (digits13 && wants.strName.find("登録番号") != std::string::npos) {
        fixed.erase(0, 1);
    }
    if (wants.bAmount || wants.bDecimal) {
        fixed = PlainNumber(fixed, wants.bDecimal);
    }
    if (wants.nCodeWidth > 0) {
        fixed = ZeroPadded(fixed, wants.nCodeWidth);
    }
    return fixed;
}

// Builds the whole copy in `bytes`. A null definition leaves every record and value as it is and
// mends only encoding and line ends. `changes` and `lineEndsChanged` are added to, not cleared, so
// the caller passes them empty. On false, `bytes` is incomplete and must not be written, though
// `changes` is filled in already.
bool QuarvelCheckFixer::Fix(const QuarvelCheckCsv& csv, const QuarvelCheckDefinition* definition,
                            bool rowKinds, std::string& bytes,
                            std::vector<QuarvelCheckChange>& changes,
                            std::vector<std::size_t>& lineEndsChanged, std::string& error,
                            bool japanese) {
    bytes.clear();
    const FixWords& words = FixWordsFor(japanese);
    std::string unencodable;
    std::size_t unencodableCount = 0;
    ChangeList list;
    std::vector<QuarvelCheckChange> lineChanges;
    // One record at a time: nothing of the file but its text is held beside the copy.
    const QuarvelCheckCsv::Records records = csv.GetRecords();
    // Room for the copy at once: Windows-31J takes no more bytes than UTF-8 but for widened
    // cells, and a line end gains at most a CR. (A string that doubles would hold twice that.)
    bytes.reserve(csv.GetText().size() + records.size());
    std::size_t index = 0;
    for (QuarvelCheckCsv::Record& record : records) {
        const bool first = index == 0;
        // TidyLine has to know the last record, because the empty one after a final line end is no
        // blank line of the file.
        const bool last = ++index == records.size();
        const bool kept =
            definition == nullptr || TidyLine(record, first, last, *definition, lineChanges);
        // Comes before the skip below, so that the removal of a line is reported too.
        list.AddLines(lineChanges);
        if (!kept) {
            continue;
        }
        // Read after TidyLine, which may have restored the format kind; the restored one must pick
        // the definition's columns.
        const std::string formatKind = FieldValue(record, 0);
        const std::string rowKind = rowKinds ? FieldValue(record, 1) : std::string();
        for (std::size_t i = 0; i < record.vecFields.size(); ++i) {
            QuarvelCheckCsv::Field& field = record.vecFields[i];
            const std::size_t column = i + 1;
            // The kinds of the record pick the definition's report; they are never changed.
            if (definition != nullptr && column > (rowKinds ? 2u : 1u)) {
                const QuarvelCheckColumn wants = definition->Column(formatKind, rowKind, column);
                const std::string value(field.strValue);
                const std::string fixed = FixCell(wants, value);
                // A cell that needs no change keeps its raw text, quotes included, so the copy
                // differs from the input only where something was mended.
                if (fixed != value) {
                    // Numbered as the library's entries number records.
                    list.AddCell(
                        {record.nEntryLine, column, wants.strName, value, fixed, {}, false});
                    record.SetField(field, RawFor(field, fixed), fixed);
                }
            }
            // Encodes the raw text, not the value, so that the quotes around a field reach the
            // copy.
            const std::optional<std::string> encoded = QuarvelCheckText::ToWindows31j(field.strRaw);
            if (!encoded) {
                // Every such character is listed, so that one round of editing mends them all.
                // The first of them are named; the rest are counted, so the message stays bounded.
                if (++unencodableCount <= kMaxUnencodableListed) {
                    // A record without an entry number is named by its line in the file.
                    const std::size_t line =
                        record.nEntryLine != 0 ? record.nEntryLine : record.nLine;
                    unencodable +=
                        (unencodable.empty() ? "" : words.szUnencodableSeparator) +
                        QuarvelCheckText::Filled(
                            words.szUnencodable,
                            {std::to_string(line), std::to_string(column),
                             QuarvelCheckText::FirstCharacterWithoutWindows31j(field.strRaw)});
                }
                // Leaving the cell and its comma out of `bytes` does no harm: the function goes on
                // only to collect further characters and then returns false.
                continue;
            }
            bytes += *encoded;
            // Counts the fields after TidyLine has dropped surplus ones, so no comma trails behind
            // the last column.
            bytes += column < record.vecFields.size() ? "," : "";
        }
        // A last line without a line end is no change and gets none in the copy. Removed lines do
        // not come this far, so their line ends are not counted.
        if (!record.strLineEnd.empty() && record.strLineEnd != "\r\n") {
            if (!lineEndsChanged.empty() && lineEndsChanged.back() + 1 == record.nLine) {
                lineEndsChanged.back() = record.nLine;
            } else {
                lineEndsChanged.insert(lineEndsChanged.end(), {record.nLine, record.nLine});
            }
        }
        bytes += record.strLineEnd.empty() ? "" : "\r\n";
    }
    list.MoveTo(changes);
    if (!unencodable.empty()) {
        error = unencodable;
        if (unencodableCount > kMaxUnencodableListed) {
            // The count less the number listed gives the rest, as in MoveTo.
            error += QuarvelCheckText::Filled(
                words.szMoreUnencodable,
                {std::to_string(unencodableCount - kMaxUnencodableListed)});
        }
        return false;
    }
    return true;
}

// Turns a change into words when it is shown, so the same record can be printed in either
// language. A cell's change has the sort kNone and gives back strWhat as it stands.
std::string QuarvelCheckFixer::LineWords(const QuarvelCheckChange& change, bool japanese) {
    const FixWords& words = FixWordsFor(japanese);
    const std::string count = std::to_string(change.nCount);
    const std::string expected = std::to_string(change.nExpected);
    switch (change.line) {
        case QuarvelCheckChange::Line::kBlankRemoved:
            return words.szBlankRemoved;
        case QuarvelCheckChange::Line::kHeaderRemoved:
            return words.szHeaderRemoved;
        case QuarvelCheckChange::Line::kColumnsRemoved:
            return QuarvelCheckText::Filled(words.szColumnsRemoved, {count, expected});
        case QuarvelCheckChange::Line::kNoFormatKind:
            // The value comes from the file, so it goes through Shown before it enters the
            // message.
            return QuarvelCheckText::Filled(words.szNoFormatKind,
                                            {QuarvelCheckText::Shown(change.strBefore)});
        case QuarvelCheckChange::Line::kOtherColumnCount:
            return QuarvelCheckText::Filled(words.szOtherColumnCount, {count, expected});
        case QuarvelCheckChange::Line::kMoreChanges:
            return QuarvelCheckText::Filled(words.szMoreChanges, {count});
        case QuarvelCheckChange::Line::kMoreLeftAlone:
            return QuarvelCheckText::Filled(words.szMoreLeftAlone, {count});
        case QuarvelCheckChange::Line::kNone:
            break;
    }
    return change.strWhat;
}

// Returns false when the line is to be dropped from the copy. A line that cannot be mended returns
// true and stays, with an entry saying why. The order of the tests matters: blank first, then the
// format kind, then the number of columns, which depends on that kind.
bool QuarvelCheckFixer::TidyLine(QuarvelCheckCsv::Record& record, bool first, bool last,
                                 const QuarvelCheckDefinition& definition,
                                 std::vector<QuarvelCheckChange>& changes) {
    using Line = QuarvelCheckChange::Line;
    const bool blank =
        std::all_of(record.vecFields.begin(), record.vecFields.end(),
                    [](const QuarvelCheckCsv::Field& f) { return f.strValue.empty(); });
    const auto namesItems = [&] {
        return std::any_of(record.vecFields.begin(), record.vecFields.end(),
                           [&](const QuarvelCheckCsv::Field& f) {
                               return definition.IsItemName(std::string(f.strValue));
                           });
    };
    if (blank) {
        // The end of the last line leaves no record worth a word.
        if (record.vecFields.size() > 1 || !last || !record.strLineEnd.empty()) {
            changes.push_back(LineChange(record.nLine, Line::kBlankRemoved));
        }
        // Dropped in every case; only the report differs. A file ending in a line end leaves one
        // empty field with no line end, and that goes without an entry.
        return false;
    }
    QuarvelCheckCsv::Field& kind = record.vecFields.front();
    if (!definition.HasFormatKind(std::string(kind.strValue))) {
        const std::string restored = definition.RestoredFormatKind(std::string(kind.strValue));
        // Looked at before a restored kind is used, so a header row is removed even if its first
        // cell resembles a kind. Only the first line can be a header, and only if its own first
        // value is no known format kind.
        if (first && namesItems()) {
            changes.push_back(LineChange(record.nLine, Line::kHeaderRemoved));
            return false;
        }
        if (restored.empty()) {
            changes.push_back(
                LineChange(record.nLine, Line::kNoFormatKind, 0, 0, std::string(kind.strValue)));
            return true;
        }
        // Column 1 makes PrintChanges show this as a cell's before and after, although it travels
        // with the line changes.
        changes.push_back(
            {record.nLine, 1, "フォーマット区分", std::string(kind.strValue), restored, {}, false});
        record.SetField(kind, RawFor(kind, restored), restored);
    }
    const std::string formatKind(kind.strValue);
    const std::size_t expected = definition.ColumnCount(formatKind);
    const auto fits = [&] {
        return definition.ColumnCountFits(formatKind, record.vecFields.size());
    };
    std::size_t dropped = 0;
    // Takes empty columns off the end, one at a time, until the count fits. With 12 columns
    // expected, 15 fields of which the last two are empty lose both and stay at 13. The line is
    // not blank, so the loop stops at a filled field at the latest.
    while (!fits() && record.vecFields.size() > expected &&
           record.vecFields.back().strValue.empty()) {
        record.vecFields.pop_back();
        ++dropped;
    }
    if (dropped > 0) {
        changes.push_back(LineChange(record.nLine, Line::kColumnsRemoved, dropped, expected));
    }
    // Still the wrong count, too few or too many: no column is added and no filled one removed, as
    // either would be a guess about the data.
    if (!fits()) {
        changes.push_back(
            LineChange(record.nLine, Line::kOtherColumnCount, record.vecFields.size(), expected));
    }
    return true;
}

std::string QuarvelCheckFixer::DefaultOutput(const std::string& in) {
    const fs::path path(in);
    // "data/a.csv" gives "data/fixed/a.csv". The name is kept, and CheckCopy goes by it first to
    // tell which form the copy is.
    return (path.parent_path() / "fixed" / path.filename()).string();
}

bool QuarvelCheckFixer::WriteNewFile(const std::string& path, const std::string& bytes,
                                     std::string& error) {
    return QuarvelCheckFile::Write(path, bytes, QuarvelCheckFile::Existing::kKeep, error);
}

// Does everything that can fail, in an order that writes nothing until the copy is complete in
// memory. `outcome` may be partly filled when this returns false, so only `error` counts then.
bool QuarvelCheckFixer::FixFile(const std::string& in, const std::string& out,
                                QuarvelCheckFixOutcome& outcome, std::string& error) const {
    const std::string shownIn = QuarvelCheckText::ShownName(in);
    std::error_code code;
    if (!fs::is_regular_file(in, code)) {
        error = QuarvelCheckText::Filled(FixWordsFor(m_bJapanese).szNotAFile, {shownIn});
        return false;
    }
    outcome.strIn = in;
    outcome.strOut = out.empty() ? DefaultOutput(in) : out;
    // symlink_status does not follow links, so a link that points nowhere also counts as existing.
    // This early test saves the work and words the error in the chosen language; WriteNewFile
    // still refuses a file that appears later.
    if (fs::exists(fs::symlink_status(outcome.strOut, code))) {
        error = QuarvelCheckText::Filled(FixWordsFor(m_bJapanese).szExists,
                                         {QuarvelCheckText::ShownName(outcome.strOut)});
        return false;
    }
    QuarvelCheckCsv csv;
    if (!csv.Load(in, error)) {
        error = shownIn + " " + error;
        return false;
    }
    outcome.encoding = csv.GetEncoding();
    outcome.target = QuarvelCheckNames::Infer(in);
    // Only these two kinds have a definition to look up. Other files get their encoding and line
    // ends mended.
    const bool columns = outcome.target.kind == QuarvelCheckTarget::Kind::kBreakdown ||
                         outcome.target.kind == QuarvelCheckTarget::Kind::kReturnSchedule;
    QuarvelCheckDefinition definition;
    std::string definitionError;
    // A definition that cannot be loaded, or has no reports, does not stop the fix:
    // definitionError is dropped and PrintChanges says that no definition was used.
    outcome.bHaveDefinition =
        columns &&
        definition.Load(QuarvelCheckDefinition::FileFor(m_strBundlePath, outcome.target.strReportId,
                                                        outcome.target.strVersion),
                        outcome.target.strVersion, definitionError) &&
        definition.HasReports();
    std::string bytes;
    // Only a breakdown has a row kind in its second column. In a return schedule that column is an
    // ordinary value and may be mended.
    const bool rowKinds = outcome.target.kind == QuarvelCheckTarget::Kind::kBreakdown;
    if (!Fix(csv, outcome.bHaveDefinition ? &definition : nullptr, rowKinds, bytes,
             outcome.vecChanges, outcome.vecLineEnds, error, m_bJapanese)) {
        error = shownIn + ": " + error;
        return false;
    }
    // Comes after Fix, so a failed fix leaves no empty folder. Only the default folder is made;
    // one named by the caller must exist. An error here is not looked at, as writing into a
    // missing folder fails and says so.
    if (out.empty()) {
        fs::create_directory(fs::path(outcome.strOut).parent_path(), code);
    }
    return WriteNewFile(outcome.strOut, bytes, error);
}

void QuarvelCheckFixer::PrintChanges(const QuarvelCheckFixOutcome& outcome, std::ostream& report,
                                     bool japanese) {
    const FixWords& words = FixWordsFor(japanese);
    report << QuarvelCheckText::Filled(words.szHeading,
                                       {QuarvelCheckText::ShownName(outcome.strIn),
                                        QuarvelCheckText::ShownName(outcome.strOut)})
           << '\n';
    if (!outcome.bHaveDefinition) {
        report << QuarvelCheckReport::Wrap("  ", words.szNoDefinition, "    ") << '\n';
    }
    const bool recoded = outcome.encoding != QuarvelCheckCsv::Encoding::kWindows31j;
    // A change of encoding counts as one change for the whole file, however many characters it
    // touched.
    if (recoded) {
        report << QuarvelCheckText::Filled(words.szRecoded, {EncodingName(outcome.encoding, words)})
               << '\n';
    }
    PrintLineEndChanges(outcome.vecLineEnds, report, words);
    std::size_t leftAlone = 0;
    std::size_t changed = 0;
    for (const QuarvelCheckChange& change : outcome.vecChanges) {
        // A closing entry stands for many, so its own count goes into the totals: 1000 listed and
        // one entry for 200 make 1200.
        const bool more = change.line == QuarvelCheckChange::Line::kMoreChanges ||
                          change.line == QuarvelCheckChange::Line::kMoreLeftAlone;
        (change.bLeftAlone ? leftAlone : changed) += more ? change.nCount : 1;
        if (more) {
            report << LineWords(change, japanese) << '\n';
            continue;
        }
        const std::string line = std::to_string(change.nLine);
        // Column 0 marks a change to the whole line, which has words but no before and after.
        if (change.nColumn == 0) {
            report << QuarvelCheckReport::Wrap(QuarvelCheckText::Filled(words.szLine, {line}),
                                               LineWords(change, japanese), "      ")
                   << '\n';
            continue;
        }
        const std::string column = std::to_string(change.nColumn);
        const std::string where =
            change.strColumnName.empty()
                ? QuarvelCheckText::Filled(words.szCell, {line, column})
                : QuarvelCheckText::Filled(words.szCellNamed, {line, column, change.strColumnName});
        report << QuarvelCheckReport::Wrap(where,
                                           "\"" + QuarvelCheckText::Shown(change.strBefore) +
                                               "\" → \"" +
                                               QuarvelCheckText::Shown(change.strAfter) + "\"",
                                           "      ")
               << '\n';
    }
    // Adds up three sources: the entries, the lines with a new line end and the encoding. Two
    // cells, four line ends and a new encoding make 7.
    const std::size_t count = changed + LinesIn(outcome.vecLineEnds) + (recoded ? 1 : 0);
    report << QuarvelCheckText::Filled(words.szChanges[count == 1 ? 0 : 1],
                                       {std::to_string(count)});
    // Goes on the same line as the count of changes and is left out when nothing was left alone.
    if (leftAlone > 0) {
        report << QuarvelCheckText::Filled(words.szLeftAlone[leftAlone == 1 ? 0 : 1],
                                           {std::to_string(leftAlone)});
    }
    report << "\n";
}

int QuarvelCheckFixer::CheckCopy(const QuarvelCheckFixOutcome& outcome, std::ostream& report,
                                 bool json) const {
    report << '\n' << FixWordsFor(m_bJapanese).szCopy << '\n';
    const QuarvelCheckTarget& target = outcome.target;
    QuarvelCheckTarget copy = QuarvelCheckNames::Infer(outcome.strOut);
    // The copy's own name decides when it is one the checker knows; otherwise the original's form
    // is used, provided that one was known.
    if (!copy.Checked() && target.Checked()) {
        // A copy under another name is checked as the form the original's name says.
        copy = target;
        // Statements are checked by folder, so the path is that of the folder holding the copy.
        copy.strPath = target.kind == QuarvelCheckTarget::Kind::kStatements
                           ? fs::path(outcome.strOut).parent_path().string()
                           : outcome.strOut;
    }
    QuarvelCheckReport result(report, json, QuarvelCheckReport::ColourWanted(STDOUT_FILENO));
    result.SetJapanese(m_bJapanese);
    for (const QuarvelCheckFileResult& file : QuarvelCheckBatch(m_strBundlePath).Check(copy)) {
        result.Print(file);
    }
    // The checker's result becomes the exit code, so a copy that was written can still end in a
    // failure for what the fix could not mend.
    return result.Finish();
}

// Returns 1 when no copy was made. Otherwise the changes are printed before the check of the copy,
// and the check gives the return value.
int QuarvelCheckFixer::Run(const std::string& in, const std::string& out, std::ostream& report,
                           bool json) {
    QuarvelCheckFixOutcome outcome;
    std::string error;
    if (!FixFile(in, out, outcome, error)) {
        // Not wrapped: the error begins with the file's name.
        report << QuarvelCheckText::Filled(FixWordsFor(m_bJapanese).szNothingWritten, {error})
               << '\n';
        return 1;
    }
    PrintChanges(outcome, report, m_bJapanese);
    return CheckCopy(outcome, report, json);
}
