// quarvel-check: prints the results of checking many files - per file its verdict and entries,
// for people or as one JSON object a line - and the summary at the end.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CLICsvConvXML.h"
#include "QuarvelCheckEntries.h"

struct QuarvelCheckFileResult {
    enum class Verdict { kConforms, kContentErrors, kNotExamined, kSkipped };
    std::string strPath;
    std::string strCommand;  // detail2, appended, xbrl; empty for a skipped file
    std::string strReportId;
    std::string strVersion;
    Verdict verdict = Verdict::kNotExamined;
    std::string strReason;          // why a file was skipped
    std::string strNote;            // a hint beside the verdict
    bool bListedOnly = false;       // skipped but no fault: a file that is no CSV, a sub-folder
    nlohmann::ordered_json record;  // the library's record fields for this file
    std::vector<QuarvelCheckEntry> vecEntries;
};

class QuarvelCheckHtml;

class QuarvelCheckReport {
public:
    // `colour`: mark the verdicts with terminal colours.
    QuarvelCheckReport(std::ostream& out, bool json, bool colour);

    // The words around the library's entries: Japanese or English.
    void SetJapanese(bool japanese) { m_bJapanese = japanese; }
    bool Japanese() const { return m_bJapanese; }
    // Every printed result also goes to the page (null: none).
    void SetHtml(QuarvelCheckHtml* html) { m_pHtml = html; }
    // Japanese for "--lang ja", English for "--lang en"; without the option, Japanese when the
    // locale of messages starts with "ja_JP": LC_ALL, else LC_MESSAGES, else LANG (the first of
    // them that is set and not empty).
    static bool JapaneseWanted(const std::string& langOption);
    // Report lines fit this many terminal columns (a wide character takes two).
    static constexpr std::size_t kWidth = 80;
    // The terminal columns of a UTF-8 text: ASCII and half-width katakana one, others two.
    static std::size_t Columns(const std::string& text);
    // `first` (the location, never broken) then `text`, broken into lines of at most kWidth
    // columns; continuation lines start with `indent`. English breaks at spaces, Japanese
    // between characters; a quoted text is kept whole when it fits a line, and no line starts
    // with a closing mark (、。）」) or ends with an opening one.
    static std::string Wrap(const std::string& first, const std::string& text,
                            const std::string& indent);

    void Print(const QuarvelCheckFileResult& result);

    // The record of one single-file command (detail, detail2, appended, write): the result, the
    // conformity in words when `withConformity`, one line per entry; or the record as one JSON
    // object. Returns the exit status: 0 for S_OK, 1 otherwise.
    int PrintRecord(const CLICsvConvResultXML& record, bool withConformity);
    // Per entry with an expectation: its location, what the column expects and why the value
    // fails it (people only).
    void PrintExpectations(const std::vector<QuarvelCheckEntry>& entries);
    // The faults the pass over every line found that the record does not report (people only),
    // under a heading; notes when the file conforms.
    void PrintFindings(const std::vector<QuarvelCheckEntry>& findings);
    // The record of xbrl: the result, then per file its name, result kind and entries, and the
    // faults of its lines that the pass over them found (`findings`, by file; may be shorter).
    int PrintXbrlRecord(const CLICsvConvXbrlResultXML& record,
                        const std::vector<std::vector<QuarvelCheckEntry>>& findings = {});
    // One JSON value as a line: a name or value that is not UTF-8 gets U+FFFD for each byte
    // that is not, so that the output is valid JSON whatever the files are called or hold.
    void PrintJson(const nlohmann::ordered_json& value);

    // The summary line (people only) and the exit status: 0 only when every file conforms and at
    // least one was checked.
    int Finish();

    // Colour only for a terminal and never when NO_COLOR is set (to a non-empty value).
    static bool ColourWanted(int fileDescriptor);

    // The entry's line for people: "line 3, column 7 振出年月日 "31": HCL9620E message".
    static std::string Describe(const QuarvelCheckEntry& entry, bool japanese = false);
    // The location part of Describe: "line 3, column 7 振出年月日 \"31\": " or "3行目 7列 …".
    static std::string Location(const QuarvelCheckEntry& entry, bool japanese);
    // The columns of the location: "column 7", or for a date over several columns "columns 6-9"
    // (the library names the date's first column) or "column 8 (month) of columns 6-9" (another
    // one); "6-9列", "6-9列のうち8列（月）" in Japanese.
    static std::string ColumnsOfEntry(const QuarvelCheckEntry& entry, bool japanese);
    // The value shown: the cell's, or the date's cells joined by commas as in the file.
    static std::string WholeValue(const QuarvelCheckEntry& entry);
    // " (no column 9)" / "（9列なし）" for a date the record ends inside; empty otherwise.
    static std::string MissingColumns(const QuarvelCheckEntry& entry, bool japanese);
    static nlohmann::ordered_json ToJson(const QuarvelCheckFileResult& result);

private:
    std::string VerdictWords(QuarvelCheckFileResult::Verdict verdict) const;
    // Each entry with its location, then what its column expects and why; lines start with
    // `indent`.
    void PrintEntries(const std::vector<QuarvelCheckEntry>& entries, const std::string& indent);
    void PrintExpected(const QuarvelCheckEntry& entry, const std::string& indent);

    std::ostream& m_out;
    bool m_bJson;
    bool m_bColour;
    std::size_t m_counts[4] = {0, 0, 0, 0};
    std::size_t m_nListedOnly = 0;
    std::size_t m_nMissing = 0;
    bool m_bJapanese = false;
    QuarvelCheckHtml* m_pHtml = nullptr;
};
