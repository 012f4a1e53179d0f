/*
 * Turns the results of checked files, and the raw records of the library, into text in English or
 * Japanese or into JSON of one line each. Print takes one file at a time, counts its verdict and
 * passes it on to the HTML report when there is one; Finish makes the summary and the exit status
 * from those counts, so it belongs after the last Print. Text output takes its words from one
 * table by language and nearly all of it runs through Wrap, which cuts a message into pieces,
 * measures them in terminal columns and breaks lines by Japanese rules. The record printers leave
 * the counts alone and derive their status from the record's own Result.
 */
#include "QuarvelCheckReport.h"

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <utility>

#include "QuarvelCheckHtml.h"
#include "QuarvelCheckText.h"

namespace {

constexpr const char* kGreen = "\033[32m";
constexpr const char* kYellow = "\033[33m";
constexpr const char* kRed = "\033[31m";
constexpr const char* kReset = "\033[0m";

// The verdict as JSON names it: the same English key whatever the report's language, so a program
// reading the output can rely on it. The skipped case leaves the switch for the last return, which
// also gives a value outside the enumeration an answer.
const char* VerdictKey(QuarvelCheckFileResult::Verdict verdict) {
    switch (verdict) {
        case QuarvelCheckFileResult::Verdict::kConforms:
            return "conforms";
        case QuarvelCheckFileResult::Verdict::kContentErrors:
            return "content errors";
        case QuarvelCheckFileResult::Verdict::kNotExamined:
            return "not examined";
        case QuarvelCheckFileResult::Verdict::kSkipped:
            break;
    }
    return "skipped";
}

// Every text the report prints around the library's entries and records: [0] English, [1]
// Japanese. {1}, {2}, ... stand for the values (QuarvelCheckText::Filled).
struct ReportWords {
    // Indexed by the enumerator's number, so the texts must stand in the order of the enumeration;
    // a verdict added or moved there needs the same change in both languages.
    const char* szVerdict[4];  // by QuarvelCheckFileResult::Verdict
    const char* szListedOnly;
    const char* szExpects;
    const char* szBecause;
    const char* szNote;  // before a finding on a file that conforms
    const char* szSummary;
    const char* szSkippedAndMissing;
    const char* szSkipped;
    const char* szMissing;
    const char* szListed;
    const char* szResult;
    // Indexed by the conformity itself; ConformityInWords keeps other values away from the array.
    const char* szConformity[3];  // by the conformity 0, 1, 2
    const char* szLine;
    const char* szLineColumn;
    const char* szColumnsExpect;
    const char* szFindings;
    const char* szNotes;
    const char* szFiles;
    const char* szCheckResult[4];  // by the result kind of a statement file
    const char* szStatementFile;
};

// Both languages are filled from the same list of values, so a placeholder's number must mean the
// same value in both; only its place in the sentence may differ.
constexpr ReportWords kReportWords[2] = {
    {
        .szVerdict = {"conforms", "content errors", "not examined", "skipped"},
        .szListedOnly = "listed only",
        .szExpects = "expects: ",
        .szBecause = "because: ",
        .szNote = "note: ",
        .szSummary = "Summary: {1} conforming, {2} with content errors, {3} not examined",
        .szSkippedAndMissing = " ({1} skipped by name, {2} no such file)",
        .szSkipped = " ({1} skipped by name)",
        .szMissing = " ({1} no such file)",
        .szListed = ", {1} listed only",
        .szResult = "Result: {1}",
        .szConformity = {"Conformity: 0 (not examined: the file could not be checked against its "
                         "definition)",
                         "Conformity: 1 (the file conforms)",
                         "Conformity: 2 (examined; only content errors)"},
        .szLine = "line {1}",
        .szLineColumn = "line {1}, column {2}",
        .szColumnsExpect = "What the columns expect:",
        .szFindings = "Faults of every line (the check itself stops at the first of them):",
        .szNotes = "Notes on the lines (the file conforms; they fail nothing):",
        .szFiles = "Files: {1}",
        .szCheckResult = {"complete", "incomplete", "inconsistent with other files",
                          "format error (not examined)"},
        .szStatementFile = "result {1}, kinds {2}, \"{3}\", {4} to {5}",
    },
    {
        .szVerdict = {"適合", "内容に誤りあり", "未検査", "対象外"},
        .szListedOnly = "一覧のみ",
        .szExpects = "期待: ",
        .szBecause = "理由: ",
        .szNote = "注: ",
        .szSummary = "結果: 適合 {1}件、内容に誤りあり {2}件、未検査 {3}件",
        .szSkippedAndMissing = "（うち名前が様式に合わない {1}件、ファイルがない {2}件）",
        .szSkipped = "（うち名前が様式に合わない {1}件）",
        .szMissing = "（うちファイルがない {1}件）",
        .szListed = "、一覧のみ {1}件",
        .szResult = "処理結果: {1}",
        .szConformity = {"適合区分: 0（未検査: ファイルを定義と照らし合わせられなかった）",
                         "適合区分: 1（ファイルは様式に適合）",
                         "適合区分: 2（検査済み、誤りは内容のみ）"},
        .szLine = "{1}行目",
        .szLineColumn = "{1}行目 {2}列",
        .szColumnsExpect = "各列に書くもの:",
        .szFindings = "全行の書式の誤り（チェック自体は最初の誤りで止まる）:",
        .szNotes = "行についての注（ファイルは適合、判定は変わらない）:",
        .szFiles = "ファイル数: {1}",
        .szCheckResult = {"完全", "不完全", "他のファイルと不整合", "書式の誤り（未検査）"},
        .szStatementFile = "結果 {1}、種別 {2}、\"{3}\"、{4}～{5}",
    },
};

const ReportWords& WordsFor(bool japanese) {
    return kReportWords[japanese ? 1 : 0];
}

// Terminal columns of one UTF-8 character starting with `lead` of `length` bytes: ASCII and
// half-width katakana take one, everything else two.
std::size_t ColumnsOf(const std::string& character) {
    // One byte is an ASCII character, or the remains of a character cut off at the end of the
    // text.
    if (character.size() == 1) {
        return 1;
    }
    // Half-width katakana run from U+FF61 to U+FF9F, which in UTF-8 is EF BD A1 to EF BE 9F. The
    // range crosses from one second byte to the next, hence the two tests. The third byte matters:
    // EF BD 81 is the full-width letter "ａ" and takes two columns, while EF BD B1 is "ｱ" and takes
    // one.
    const bool halfWidthKana = character.size() == 3 && character.compare(0, 2, "\xEF\xBD") == 0 &&
                               static_cast<unsigned char>(character[2]) >= 0xA1;
    const bool halfWidthKana2 = character.size() == 3 && character.compare(0, 2, "\xEF\xBE") == 0 &&
                                static_cast<unsigned char>(character[2]) <= 0x9F;
    return halfWidthKana || halfWidthKana2 ? 1 : 2;
}

// Looks at the lead byte alone and checks nothing after it. The answer is at least 1, so the loops
// that step by it always move on, even through malformed text; it may reach past the end of the
// text, which callers leave to substr or std::min to cut.
std::size_t CharacterLength(unsigned char lead) {
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

std::size_t ColumnsOfText(const std::string& text) {
    std::size_t columns = 0;
    for (std::size_t i = 0; i < text.size();) {
        // A colour of a verdict (ESC [ ... m) takes no column.
        if (text[i] == '\033') {
            // The code is skipped up to and including its "m". Without one the rest of the text
            // counts as part of the code and adds nothing.
            const std::size_t end = text.find('m', i);
            i = end == std::string::npos ? text.size() : end + 1;
            continue;
        }
        const std::size_t length = CharacterLength(static_cast<unsigned char>(text[i]));
        columns += ColumnsOf(text.substr(i, length));
        i += length;
    }
    return columns;
}

// The pieces of a message that a line break does not split: a space (where a line may break), a
// run of other ASCII characters (a word, a code), a text in double quotes (a value, a command),
// or one other character (Japanese breaks between any two).
std::vector<std::string> Pieces(const std::string& text) {
    // For example, 'see "a b" 列1' gives: see, a space, "a b" with its quotes, a space, 列, 1.
    // Joined in order the pieces are the text again, as nothing is dropped here; Wrap decides
    // which spaces go.
    std::vector<std::string> pieces;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t end = i + CharacterLength(byte);
        if (text[i] == '"') {
            const std::size_t close = text.find('"', i + 1);
            // A quote that is never closed becomes a piece of its own, so the words after it can
            // still break.
            end = close == std::string::npos ? i + 1 : close + 1;
        } else if (text[i] != ' ' && byte < 0x80) {
            // A word also stops before a quote, so x="a b" becomes x= and "a b", and the quoted
            // value stays whole.
            end = i;
            while (end < text.size() && text[end] != ' ' && text[end] != '"' &&
                   static_cast<unsigned char>(text[end]) < 0x80) {
                ++end;
            }
        }
        // A character cut off at the end of the text claims more bytes than there are; without the
        // limit the next start would lie beyond the end.
        end = std::min(end, text.size());
        pieces.push_back(text.substr(i, end - i));
        i = end;
    }
    return pieces;
}

// Characters that never start a line (closing brackets, stops, the long-vowel mark, small kana,
// iteration marks) and that never end one (opening brackets).
bool ClosesText(const std::string& piece) {
    // Compared with a whole piece. Each Japanese mark is a piece by itself, but an ASCII mark
    // matches only when it stands alone: the bracket in "abc)" is part of the word and needs no
    // rule, since the word is not split there.
    static const std::string_view kClosing[] = {
        "、", "。", "，", "．", "）", "」", "』", "】", "〕", "〉", "》", "］", "｝", "”",  "’",
        "！", "？", "：", "；", "ー", "…",  "・", "～", "ぁ", "ぃ", "ぅ", "ぇ", "ぉ", "っ", "ゃ",
        "ゅ", "ょ", "ゎ", "ァ", "ィ", "ゥ", "ェ", "ォ", "ッ", "ャ", "ュ", "ョ", "ヮ", "ヵ", "ヶ",
        "ゝ", "ゞ", "ヽ", "ヾ", "々", ")",  "]",  "}",  ",",  ".",  ":",  ";"};
    return std::find(std::begin(kClosing), std::end(kClosing), piece) != std::end(kClosing);
}

bool OpensText(const std::string& piece) {
    static const std::string_view kOpening[] = {"（", "「", "『", "【", "〔", "〈", "《",
                                                "［", "｛", "“",  "‘",  "(",  "["};
    return std::find(std::begin(kOpening), std::end(kOpening), piece) != std::end(kOpening);
}

// The pieces at the end of a full line that go down with `next`, so that the new line starts
// with no closing mark and the old one ends with no opening one: at most `room` columns, and
// never the whole line.
std::vector<std::string> Carried(std::vector<std::string>& line, const std::string& next,
                                 std::size_t room) {
    std::vector<std::string> carried;
    std::size_t columns = 0;
    std::string first = next;
    // `first` is what the new line would start with so far. If "。" is next after "です", "す" goes
    // down with it and the new line starts "す。"; then "す" is the first piece, closes nothing, and
    // the loop ends. If "（" ends the line, it goes down by itself. A space stops the loop, being a
    // good place to break already, and one piece stays behind so that the old line is not emptied.
    while (line.size() > 1 && line.back() != " " && (ClosesText(first) || OpensText(line.back()))) {
        const std::size_t width = ColumnsOfText(line.back());
        // Keeping the width comes before the rules for marks: when the piece does not fit beside
        // `next`, the line breaks here even if a mark ends up in the wrong place.
        if (columns + width > room) {
            break;
        }
        columns += width;
        first = line.back();
        // Pieces are taken from the back of the line, so each goes in at the front to keep the
        // reading order.
        carried.insert(carried.begin(), line.back());
        line.pop_back();
    }
    return carried;
}

// The reasons and notes of the checker in Japanese, by how the English ones begin; what follows
// the English words (a path, a command) is kept.
std::string InJapanese(const std::string& words) {
    // The English beginnings must match, letter for letter, the reasons and notes the checker
    // sets; words that match none are shown in English as they are. The first match wins.
    static const std::pair<const char*, const char*> kWords[] = {
        {"no such file or folder", "ファイルもフォルダーもない"},
        {"not a CSV file", "CSVファイルではない"},
        {"a sub-folder: not walked into", "サブフォルダー（中は検査しない）"},
        {"the name fits no form", "名前がどの様式にも合わない（様式ID_版.csv、例 HOI020_4.0.csv）"},
        {"the form id ", "検査できない様式ID: "},
        {"version ", "受け付けない版: "},
        {"a first-generation breakdown statement: check it with ",
         "第1世代の内訳書: 次で検査する "},
        {"saved as UTF-8, not Windows-31J: ",
         "UTF-8で保存されている（Windows-31Jでない）。Windows-31Jの写しを作るには "},
        {"the library gave no result", "ライブラリーが結果を返さなかった"},
    };
    for (const auto& [english, japanese] : kWords) {
        if (words.rfind(english, 0) != 0) {
            continue;
        }
        std::string rest = words.substr(std::string(english).size());
        const std::string copyWords = " writes a Windows-31J copy";
        if (rest.size() > copyWords.size() &&
            rest.compare(rest.size() - copyWords.size(), copyWords.size(), copyWords) == 0) {
            rest.replace(rest.size() - copyWords.size(), copyWords.size(), " を実行する");
        }
        // A beginning that ends in a space is followed by a value, which is kept: "version 9.9"
        // becomes "受け付けない版: 9.9". One that ends in a letter is a whole sentence, and whatever
        // follows it is dropped.
        const bool keepsRest = english[std::string(english).size() - 1] == ' ';
        return std::string(japanese) + (keepsRest ? rest : std::string());
    }
    return words;
}

// The exit status of a single record: 0 for exactly "S_OK", 1 for every other result.
int ExitStatus(const std::string& result) {
    return result == "S_OK" ? 0 : 1;
}

std::string ConformityInWords(int64_t conformity, const ReportWords& words) {
    // A value other than 1 or 2 reads as 0, not examined, so an unexpected number is never shown
    // as a pass and never leaves the array.
    return words.szConformity[conformity == 1 || conformity == 2 ? conformity : 0];
}

// "0" -> "0 complete", and so on for the four check result kinds of a financial-statement file.
std::string CheckResultInWords(const std::string& kind, const ReportWords& words) {
    // Just one digit from 0 to 3 has words; an empty or longer kind is printed unchanged, without
    // touching the array.
    if (kind.size() == 1 && kind[0] >= '0' && kind[0] <= '3') {
        return kind + " " + words.szCheckResult[kind[0] - '0'];
    }
    return kind;
}

// "0002-00007-HCL9620E" -> "0002-00007-HCL9620E  line 2, column 7: <message>", the message
// wrapped below the code and its place.
std::string DescribeRecordEntry(const std::string& text, const std::string& indent,
                                const ReportWords& words) {
    const std::vector<QuarvelCheckEntry> parsed = QuarvelCheckEntries::Describe(text, nullptr, {});
    // Nothing could be split off the text, so it is shown as it came, without a place or a
    // message.
    if (parsed.empty() || parsed.front().strCode == text) {
        return indent + text;
    }
    const QuarvelCheckEntry& entry = parsed.front();
    std::string place = indent + text;
    if (entry.nLine > 0) {
        const std::string line = std::to_string(entry.nLine);
        place += "  " + (entry.nColumn > 0
                             ? QuarvelCheckText::Filled(words.szLineColumn,
                                                        {line, std::to_string(entry.nColumn)})
                             : QuarvelCheckText::Filled(words.szLine, {line}));
    }
    if (entry.strMessage.empty()) {
        return place;
    }
    return QuarvelCheckReport::Wrap(place + ": ", entry.strMessage, indent + "    ");
}

// Prints the comma-separated entries of a record, one to a line. Empty ones are passed over, so an
// empty text prints nothing and "A,,B" prints two lines.
void PrintRecordEntries(std::ostream& out, const std::string& detailErrorInfo,
                        const std::string& indent, const ReportWords& words) {
    std::size_t begin = 0;
    // The loop may start at the very end of the text, after a last comma or for an empty text,
    // where find is still valid and finds nothing. It ends because the last entry sets `begin` to
    // one past the size.
    while (begin <= detailErrorInfo.size()) {
        std::size_t end = detailErrorInfo.find(',', begin);
        if (end == std::string::npos) {
            end = detailErrorInfo.size();
        }
        if (end > begin) {
            out << DescribeRecordEntry(detailErrorInfo.substr(begin, end - begin), indent, words)
                << '\n';
        }
        begin = end + 1;
    }
}

}  // namespace

// JSON overrides the wish for colour: escape codes have no place in output meant for programs.
QuarvelCheckReport::QuarvelCheckReport(std::ostream& out, bool json, bool colour)
    : m_out(out), m_bJson(json), m_bColour(colour && !json) {}

bool QuarvelCheckReport::ColourWanted(int fileDescriptor) {
    const char* noColour = std::getenv("NO_COLOR");
    // As everywhere NO_COLOR is honoured: set and not empty, whatever its value.
    return isatty(fileDescriptor) == 1 && (noColour == nullptr || *noColour == '\0');
}

// The verdict in the report's language, with the reset code after it so the colour does not run
// into the text that follows. Files not examined and files skipped share red. The codes add bytes
// but no width, which ColumnsOfText allows for when the head line is wrapped.
std::string QuarvelCheckReport::VerdictWords(QuarvelCheckFileResult::Verdict verdict) const {
    const std::string words = WordsFor(m_bJapanese).szVerdict[static_cast<int>(verdict)];
    if (!m_bColour) {
        return words;
    }
    const char* colour = verdict == QuarvelCheckFileResult::Verdict::kConforms        ? kGreen
                         : verdict == QuarvelCheckFileResult::Verdict::kContentErrors ? kYellow
                                                                                      : kRed;
    return colour + words + kReset;
}

std::string QuarvelCheckReport::Location(const QuarvelCheckEntry& entry, bool japanese) {
    if (entry.nLine == 0 && entry.nColumn == 0) {
        return {};
    }
    std::string text =
        japanese ? std::to_string(entry.nLine) + "行目" : "line " + std::to_string(entry.nLine);
    if (entry.nColumn > 0) {
        text += (japanese ? " " : ", ") + ColumnsOfEntry(entry, japanese);
        if (!entry.strColumnName.empty()) {
            text += " " + entry.strColumnName;
        }
        text += " \"" + QuarvelCheckText::Shown(WholeValue(entry)) + "\"" +
                MissingColumns(entry, japanese);
    }
    return text + ": ";
}

std::string QuarvelCheckReport::ColumnsOfEntry(const QuarvelCheckEntry& entry, bool japanese) {
    const std::string column = std::to_string(entry.nColumn);
    // A last column not beyond the first means the entry is about no date, and the column stands
    // alone. WholeValue, MissingColumns and ToJson use the same test, so the four agree on what a
    // date is.
    if (entry.nDateLastColumn <= entry.nDateFirstColumn) {
        return japanese ? column + "列" : "column " + column;
    }
    const std::string span =
        std::to_string(entry.nDateFirstColumn) + "-" + std::to_string(entry.nDateLastColumn);
    // The library names the date's first column for the date as a whole; another column of it
    // for that part alone.
    const std::size_t part = entry.nColumn - entry.nDateFirstColumn;
    if (part == 0) {
        return japanese ? span + "列" : "columns " + span;
    }
    static const char* const kParts[] = {"era code", "year", "month", "day"};
    static const char* const kPartsJapanese[] = {"元号", "年", "月", "日"};
    if (part >= std::size(kParts)) {
        return japanese ? span + "列のうち" + column + "列"
                        : "column " + column + " of columns " + span;
    }
    return japanese ? span + "列のうち" + column + "列（" + kPartsJapanese[part] + "）"
                    : "column " + column + " (" + kParts[part] + ") of columns " + span;
}

std::string QuarvelCheckReport::WholeValue(const QuarvelCheckEntry& entry) {
    if (entry.nDateLastColumn <= entry.nDateFirstColumn) {
        return entry.strValue;
    }
    // The cells as the file writes them, so that the date reads as in the form's example.
    std::string whole;
    for (std::size_t i = 0; i < entry.vecDateValues.size(); ++i) {
        whole += (i > 0 ? "," : "") + entry.vecDateValues[i];
    }
    return whole;
}

std::string QuarvelCheckReport::MissingColumns(const QuarvelCheckEntry& entry, bool japanese) {
    if (entry.nDateLastColumn <= entry.nDateFirstColumn) {
        return {};
    }
    // The cells present fill the date from its first column on. With columns 5-8 and two cells, 5
    // + 2 = 7 is the first one missing, shown as "(no columns 7-8)"; with three cells it is "(no
    // column 8)"; with four the sum is 9, past the last, and nothing is said.
    const std::size_t firstMissing = entry.nDateFirstColumn + entry.vecDateValues.size();
    if (firstMissing > entry.nDateLastColumn) {
        return {};
    }
    std::string columns = std::to_string(firstMissing);
    if (firstMissing < entry.nDateLastColumn) {
        columns += "-" + std::to_string(entry.nDateLastColumn);
    }
    if (japanese) {
        return "（" + columns + "列なし）";
    }
    return firstMissing < entry.nDateLastColumn ? " (no columns " + columns + ")"
                                                : " (no column " + columns + ")";
}

std::string QuarvelCheckReport::Describe(const QuarvelCheckEntry& entry, bool japanese) {
    std::string text = Location(entry, japanese);
    text += entry.strCode;
    if (!entry.strMessage.empty()) {
        text += (entry.strCode.empty() ? "" : " ") + entry.strMessage;
    }
    return text;
}

std::size_t QuarvelCheckReport::Columns(const std::string& text) {
    return ColumnsOfText(text);
}

// The option decides when it is given, and any value but "ja" means English. Otherwise the first
// of the variables that is set and not empty decides alone: LC_ALL=C gives English even when LANG
// is ja_JP.UTF-8.
bool QuarvelCheckReport::JapaneseWanted(const std::string& langOption) {
    if (!langOption.empty()) {
        return langOption == "ja";
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* locale = std::getenv(variable);
        if (locale != nullptr && *locale != '\0') {
            return std::string_view(locale).starts_with("ja_JP");
        }
    }
    return false;
}

// Lays `text` out after `first`, with later lines starting with `indent`. `first` is measured but
// never broken, so a place or a path in it stays whole even when too long. The indent must be
// narrower than kWidth, since the room left on a line is an unsigned difference of the two.
std::string QuarvelCheckReport::Wrap(const std::string& first, const std::string& text,
                                     const std::string& indent) {
    const std::size_t indentColumns = ColumnsOfText(indent);
    std::string out = first;
    std::vector<std::string> line;  // the pieces of the current line after `first` or `indent`
    std::size_t used = ColumnsOfText(first);
    // Writes out the line without the spaces at its end, then begins the next one with the pieces
    // carried down and counts their width.
    const auto startLine = [&](std::vector<std::string> carried) {
        while (!line.empty() && line.back() == " ") {
            line.pop_back();
        }
        for (const std::string& piece : line) {
            out += piece;
        }
        out += "\n" + indent;
        used = indentColumns;
        for (const std::string& piece : carried) {
            used += ColumnsOfText(piece);
        }
        line = std::move(carried);
    };
    for (const std::string& piece : Pieces(text)) {
        const std::size_t columns = ColumnsOfText(piece);
        if (piece == " " && line.empty() && used == indentColumns) {
            continue;  // a new line starts with the message, not with a space
        }
        if (used + columns <= kWidth) {
            line.push_back(piece);
            used += columns;
        } else if (piece == " ") {
            // The break takes the place of the space.
            startLine({});
        } else if (columns > kWidth - indentColumns) {
            // Longer than any line: broken where the line is full.
            for (std::size_t i = 0; i < piece.size();) {
                const std::size_t length = CharacterLength(static_cast<unsigned char>(piece[i]));
                const std::string character = piece.substr(i, length);
                // The second test lets a character stand on a fresh line even if it is too wide
                // for it; otherwise the loop would write an empty line first.
                if (used + ColumnsOf(character) > kWidth && used > indentColumns) {
                    startLine({});
                }
                line.push_back(character);
                used += ColumnsOf(character);
                i += length;
            }
        } else {
            // The subtraction cannot go below zero, because wider pieces took the branch above.
            // What is carried plus this piece therefore fits on the new line.
            startLine(Carried(line, piece, kWidth - indentColumns - columns));
            line.push_back(piece);
            used += columns;
        }
    }
    for (const std::string& piece : line) {
        out += piece;
    }
    return out;
}

nlohmann::ordered_json QuarvelCheckReport::ToJson(const QuarvelCheckFileResult& result) {
    nlohmann::ordered_json object;
    object["file"] = result.strPath;
    object["verdict"] = VerdictKey(result.verdict);
    // A skipped file was not checked, so it gets only its path, verdict and reason; readers must
    // not expect "entries" there.
    if (result.verdict == QuarvelCheckFileResult::Verdict::kSkipped) {
        object["reason"] = result.strReason;
        return object;
    }
    if (!result.strNote.empty()) {
        object["note"] = result.strNote;
    }
    object["command"] = result.strCommand;
    object["reportId"] = result.strReportId;
    object["version"] = result.strVersion;
    // The record's fields go in at the top level beside the others, so a key with one of the names
    // set above would replace that value.
    for (const auto& [key, value] : result.record.items()) {
        object[key] = value;
    }
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const QuarvelCheckEntry& entry : result.vecEntries) {
        nlohmann::ordered_json item;
        item["line"] = entry.nLine;
        item["column"] = entry.nColumn;
        item["columnName"] = entry.strColumnName;
        item["value"] = entry.strValue;
        // The cells the entry is about: the whole date when its column is a part of one.
        const bool date = entry.nDateLastColumn > entry.nDateFirstColumn;
        // Both columns are given for every entry, equal when it is about a single cell, so a
        // reader can mark the range without asking whether it is a date.
        item["firstColumn"] = date ? entry.nDateFirstColumn : entry.nColumn;
        item["lastColumn"] = date ? entry.nDateLastColumn : entry.nColumn;
        item["wholeValue"] = WholeValue(entry);
        if (!entry.strFault.empty()) {
            item["fault"] = entry.strFault;
        }
        if (entry.bNote) {
            item["note"] = true;
        }
        item["code"] = entry.strCode;
        item["message"] = entry.strMessage;
        item["expected"] = entry.strExpected;
        item["reason"] = entry.strReason;
        entries.push_back(std::move(item));
    }
    object["entries"] = std::move(entries);
    return object;
}

void QuarvelCheckReport::Print(const QuarvelCheckFileResult& result) {
    ++m_counts[static_cast<int>(result.verdict)];
    // Comes before the JSON branch returns, so the HTML report gets the file in either output
    // form.
    if (m_pHtml != nullptr) {
        m_pHtml->Add(result);
    }
    if (m_bJson) {
        PrintJson(ToJson(result));
        return;
    }
    const ReportWords& words = WordsFor(m_bJapanese);
    std::string head = QuarvelCheckText::ShownName(result.strPath);
    if (!result.strCommand.empty()) {
        head += " (" + result.strCommand + " " + result.strVersion + ")";
    }
    // Undoes the count made at the top: a listed file enters the summary through m_nListedOnly and
    // not as a verdict.
    if (result.bListedOnly) {
        ++m_nListedOnly;
        // Compares the checker's English words, before any translation; changing them there breaks
        // this count. Finish subtracts the missing from the skipped, so a result with this reason
        // must have the skipped verdict.
        --m_counts[static_cast<int>(result.verdict)];
    } else if (result.strReason == "no such file or folder") {
        ++m_nMissing;
    }
    head += ": " +
            (result.bListedOnly ? std::string(words.szListedOnly) : VerdictWords(result.verdict));
    // Translates first and cleans for display after, as the translation looks for the exact
    // English beginning.
    const auto shown = [&](const std::string& text) {
        return QuarvelCheckText::ShownName(m_bJapanese ? InJapanese(text) : text);
    };
    std::string why;
    if (!result.strReason.empty()) {
        why += " - " + shown(result.strReason);
    }
    if (!result.strNote.empty()) {
        why += " (" + shown(result.strNote) + ")";
    }
    m_out << Wrap(head, why, "    ") << '\n';
    PrintEntries(result.vecEntries, "  ");
}

void QuarvelCheckReport::PrintEntries(const std::vector<QuarvelCheckEntry>& entries,
                                      const std::string& indent) {
    const ReportWords& words = WordsFor(m_bJapanese);
    const std::string more = indent + "    ";
    for (const QuarvelCheckEntry& entry : entries) {
        std::string message = entry.strCode;
        if (!entry.strMessage.empty()) {
            message += (entry.strCode.empty() ? "" : " ") + entry.strMessage;
        }
        // The mark and the place go into the part that Wrap does not break; only the code and
        // message flow over lines.
        const std::string note = entry.bNote ? words.szNote : "";
        m_out << Wrap(indent + note + Location(entry, m_bJapanese), message, more) << '\n';
        PrintExpected(entry, indent);
    }
}

void QuarvelCheckReport::PrintExpected(const QuarvelCheckEntry& entry, const std::string& indent) {
    const ReportWords& words = WordsFor(m_bJapanese);
    const std::string more = indent + "    ";
    if (!entry.strExpected.empty()) {
        m_out << Wrap(indent + "  " + words.szExpects, entry.strExpected, more) << '\n';
    }
    if (!entry.strReason.empty()) {
        m_out << Wrap(indent + "  " + words.szBecause, entry.strReason, more) << '\n';
    }
}

// With 3 conforming, 1 with content errors and 2 skipped, one of them missing, the line reads "3
// conforming, 1 with content errors, 2 not examined (1 skipped by name, 1 no such file)". Skipped
// files are thus part of the third number, and the brackets only break it down.
int QuarvelCheckReport::Finish() {
    using Verdict = QuarvelCheckFileResult::Verdict;
    const std::size_t conforming = m_counts[static_cast<int>(Verdict::kConforms)];
    const std::size_t content = m_counts[static_cast<int>(Verdict::kContentErrors)];
    const std::size_t notExamined = m_counts[static_cast<int>(Verdict::kNotExamined)];
    const std::size_t skipped = m_counts[static_cast<int>(Verdict::kSkipped)];
    const std::size_t byName = skipped - m_nMissing;
    if (!m_bJson) {
        const ReportWords& words = WordsFor(m_bJapanese);
        const auto n = [](std::size_t count) { return std::to_string(count); };
        std::string line = QuarvelCheckText::Filled(
            words.szSummary, {n(conforming), n(content), n(notExamined + skipped)});
        if (byName > 0 && m_nMissing > 0) {
            line += QuarvelCheckText::Filled(words.szSkippedAndMissing, {n(byName), n(m_nMissing)});
        } else if (byName > 0) {
            line += QuarvelCheckText::Filled(words.szSkipped, {n(byName)});
        } else if (m_nMissing > 0) {
            line += QuarvelCheckText::Filled(words.szMissing, {n(m_nMissing)});
        }
        if (m_nListedOnly > 0) {
            line += QuarvelCheckText::Filled(words.szListed, {n(m_nListedOnly)});
        }
        m_out << Wrap("", line, "  ") << '\n';
    }
    // At least one file must conform: a run in which nothing was checked returns 1, not a success.
    const bool allConform = conforming > 0 && content == 0 && notExamined == 0 && skipped == 0;
    return allConform ? 0 : 1;
}

void QuarvelCheckReport::PrintJson(const nlohmann::ordered_json& value) {
    m_out << value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

// Prints one record as the library gave it and returns the exit status. `withConformity` governs
// the text form only; the JSON form has the field either way.
int QuarvelCheckReport::PrintRecord(const CLICsvConvResultXML& record, bool withConformity) {
    if (m_bJson) {
        nlohmann::ordered_json object;
        object["Result"] = record.Result;
        object["DetailErrorInfo"] = record.DetailErrorInfo;
        object["Conformity"] = record.Conformity;
        PrintJson(object);
        return ExitStatus(record.Result);
    }
    const ReportWords& words = WordsFor(m_bJapanese);
    m_out << QuarvelCheckText::Filled(words.szResult, {record.Result}) << '\n';
    if (withConformity) {
        m_out << Wrap("", ConformityInWords(record.Conformity, words), "  ") << '\n';
    }
    PrintRecordEntries(m_out, record.DetailErrorInfo, "  ", words);
    return ExitStatus(record.Result);
}

void QuarvelCheckReport::PrintExpectations(const std::vector<QuarvelCheckEntry>& entries) {
    bool first = true;
    for (const QuarvelCheckEntry& entry : entries) {
        if (m_bJson || entry.strExpected.empty()) {
            continue;
        }
        // The heading waits for the first entry that has something to say, so a list without
        // expectations prints nothing at all.
        if (first) {
            m_out << WordsFor(m_bJapanese).szColumnsExpect << '\n';
            first = false;
        }
        const std::string location = Location(entry, m_bJapanese);
        // Cuts the space after the colon, since the expectation goes on the next line.
        m_out << "  " << location.substr(0, location.size() - 1) << '\n';
        PrintExpected(entry, "  ");
    }
}

void QuarvelCheckReport::PrintFindings(const std::vector<QuarvelCheckEntry>& findings) {
    if (m_bJson || findings.empty()) {
        return;
    }
    const ReportWords& words = WordsFor(m_bJapanese);
    // The first finding chooses the heading for all, so a list should hold only notes or only
    // faults.
    m_out << Wrap("", findings.front().bNote ? words.szNotes : words.szFindings, "  ") << '\n';
    // Taken by value: the mark is cleared on a copy and the caller's findings keep theirs.
    for (QuarvelCheckEntry finding : findings) {
        finding.bNote = false;  // said once, by the heading
        PrintEntries({finding}, "  ");
    }
}

// The arrays of the record run in parallel, one element per statement file, and `findings` follows
// the same order. It may be shorter than the number of files; those beyond its end print no
// findings. The JSON form holds the record alone, without the findings.
int QuarvelCheckReport::PrintXbrlRecord(
    const CLICsvConvXbrlResultXML& record,
    const std::vector<std::vector<QuarvelCheckEntry>>& findings) {
    if (m_bJson) {
        nlohmann::ordered_json object;
        object["Result"] = record.Result;
        object["DetailErrorInfo"] = record.DetailErrorInfo;
        object["XbrlCsvFileCount"] = record.XbrlCsvFileCount;
        object["CsvFileNameArray"] = record.CsvFileNameArray;
        object["CheckResultArray"] = record.CheckResultArray;
        object["XbrlTypeArray"] = record.XbrlTypeArray;
        object["StyleVersionArray"] = record.StyleVersionArray;
        object["CorporateNameArray"] = record.CorporateNameArray;
        object["FiscalYearFromArray"] = record.FiscalYearFromArray;
        object["FiscalYearToArray"] = record.FiscalYearToArray;
        object["GenericCSVArray"] = record.GenericCSVArray;
        object["DetailErrorInfoArray"] = record.DetailErrorInfoArray;
        PrintJson(object);
        return ExitStatus(record.Result);
    }
    const ReportWords& words = WordsFor(m_bJapanese);
    m_out << QuarvelCheckText::Filled(words.szResult, {record.Result}) << '\n';
    PrintRecordEntries(m_out, record.DetailErrorInfo, "  ", words);
    m_out << QuarvelCheckText::Filled(words.szFiles, {std::to_string(record.XbrlCsvFileCount)})
          << '\n';
    // The number of files comes from the record's own count, not from the arrays, so an array that
    // is too short gives an empty text instead of a read past its end.
    const auto at = [](const std::vector<std::string>& array, std::size_t i) {
        return i < array.size() ? array[i] : std::string();
    };
    for (std::size_t i = 0; i < static_cast<std::size_t>(record.XbrlCsvFileCount); ++i) {
        const std::string file = QuarvelCheckText::Filled(
            words.szStatementFile,
            {CheckResultInWords(at(record.CheckResultArray, i), words), at(record.XbrlTypeArray, i),
             QuarvelCheckText::ShownName(at(record.CorporateNameArray, i)),
             at(record.FiscalYearFromArray, i), at(record.FiscalYearToArray, i)});
        m_out << Wrap("  " + QuarvelCheckText::ShownName(at(record.CsvFileNameArray, i)) + ": ",
                      file, "      ")
              << '\n';
        PrintRecordEntries(m_out, at(record.DetailErrorInfoArray, i), "    ", words);
        if (i < findings.size()) {
            PrintEntries(findings[i], "    ");
        }
    }
    return ExitStatus(record.Result);
}
