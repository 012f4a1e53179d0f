/*
 * Builds one HTML page in Japanese from the results of checked CSV files. Add turns each result
 * into a section and renders its table at once by reading the CSV again, so the page shows the
 * file as it was at that moment. Page puts the counts and the sections together in the order they
 * were added, and Write saves what Page returns. Results therefore have to be added before Page or
 * Write is called.
 */
#include "QuarvelCheckHtml.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "QuarvelCheckCsv.h"
#include "QuarvelCheckDefinition.h"
#include "QuarvelCheckFile.h"
#include "QuarvelCheckNames.h"

namespace {

using Verdict = QuarvelCheckFileResult::Verdict;

// A name or value as shown in the report lines (control characters escaped), then for HTML.
std::string Shown(const std::string& text) {
    // Markup escaping comes last, so that it also covers whatever ShownName puts into the text.
    return QuarvelCheckText::MarkupEscaped(QuarvelCheckText::ShownName(text));
}

// The names returned here are classes in kStyle. Files not examined and files skipped share one
// colour and differ only in their words.
const char* VerdictClass(Verdict verdict) {
    return verdict == Verdict::kConforms        ? "ok"
           : verdict == Verdict::kContentErrors ? "errors"
                                                : "unexamined";
}

// The switch has no default, so a compiler can warn when a verdict is added. kSkipped leaves it
// for the return at the end.
const char* VerdictWords(Verdict verdict) {
    switch (verdict) {
        case Verdict::kConforms:
            return "適合";
        case Verdict::kContentErrors:
            return "内容に誤りあり";
        case Verdict::kNotExamined:
            return "未検査";
        case Verdict::kSkipped:
            break;
    }
    return "対象外";
}

// The verdict colours are not tied to the summary, because the headings of the sections use them
// too. A fault of a whole line colours only the cell with the line number.
constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:1.5em;color:#222}"
    "h1{font-size:1.4em}h2{font-size:1.1em;margin-top:2em}"
    ".summary span{display:inline-block;margin-right:1.5em;padding:.2em .6em;border-radius:4px}"
    ".ok{background:#dff3df}.errors{background:#fff1c7}.unexamined{background:#fbdcdc}"
    "table{border-collapse:collapse;font-size:.9em}"
    "td,th{border:1px solid #bbb;padding:.15em .4em;vertical-align:top;white-space:nowrap}"
    "th{background:#eee;font-weight:normal}"
    "td.fault{background:#ffd4d4;outline:2px solid #d33}td.date{background:#ffe9e9}"
    "td.fault .expects{display:block;font-size:.8em;color:#a00;white-space:normal;"
    "min-width:14em}"
    "tr.line-fault th{background:#ffd4d4}"
    "ul.entries{font-size:.9em}";

}  // namespace

// A skipped file gets a heading and its reason on the page but no table, and its CSV is not read.
void QuarvelCheckHtml::Add(const QuarvelCheckFileResult& result) {
    m_vecSections.push_back({result, result.verdict == Verdict::kSkipped ? "" : Table(result)});
}

// Returns an empty text when the file is gone or cannot be loaded; the section then still lists
// the entries. A definition that does not load costs only the names in the column headings.
std::string QuarvelCheckHtml::Table(const QuarvelCheckFileResult& result) const {
    QuarvelCheckCsv csv;
    std::string error;
    std::error_code code;
    // The test for a regular file comes first, so Load is not tried on a folder or a pipe.
    if (!std::filesystem::is_regular_file(result.strPath, code) ||
        !csv.Load(result.strPath, error)) {
        return {};
    }
    const QuarvelCheckTarget target = QuarvelCheckNames::Infer(result.strPath);
    const bool rowKinds = target.kind == QuarvelCheckTarget::Kind::kBreakdown;
    QuarvelCheckDefinition definition;
    const bool haveDefinition =
        target.kind != QuarvelCheckTarget::Kind::kStatements &&
        definition.Load(
            QuarvelCheckDefinition::FileFor(m_strBundlePath, target.strReportId, target.strVersion),
            target.strVersion, error);
    // Faulty cells and lines, by line and column (column 0: the whole line); the other cells of
    // a faulty date are marked too, more lightly and without words of their own.
    std::map<std::pair<std::size_t, std::size_t>, std::string> faults;
    std::set<std::pair<std::size_t, std::size_t>> dateCells;
    for (const QuarvelCheckEntry& entry : result.vecEntries) {
        // Several entries can concern one cell, and their words are joined. One that expects A for
        // reason R, followed by one with only the message B, gives "A（R） / B".
        std::string& text = faults[{entry.nLine, entry.nColumn}];
        const std::string why = entry.strExpected.empty() ? entry.strMessage : entry.strExpected;
        text += (text.empty() ? "" : " / ") + why +
                (entry.strReason.empty() ? "" : "（" + entry.strReason + "）");
        // Column 0 means the entry concerns no date, and the loop does not run. With first column
        // 3 and last column 5, columns 3, 4 and 5 are marked; the faulty one among them is still
        // drawn as a fault, since faults are looked up first.
        for (std::size_t column = entry.nDateFirstColumn;
             column > 0 && column <= entry.nDateLastColumn; ++column) {
            dateCells.insert({entry.nLine, column});
        }
    }
    const auto& records = csv.GetRecords();
    // Records can differ in length, so the heading is made as wide as the longest one.
    std::size_t columns = 0;
    for (const auto& record : records) {
        columns = std::max(columns, record.vecFields.size());
    }
    // The columns are headed by the items of the first record the form knows.
    std::string kind;
    // Both kinds stay empty when no record matches. The row kind is taken only for breakdown
    // statements, and only if the record has a second field.
    std::string rowKind;
    for (const auto& record : records) {
        if (!record.vecFields.empty() &&
            definition.HasFormatKind(std::string(record.vecFields[0].strValue))) {
            kind = record.vecFields[0].strValue;
            rowKind = rowKinds && record.vecFields.size() > 1 ? record.vecFields[1].strValue : "";
            break;
        }
    }
    std::string html = "<table><thead><tr><th>行</th>";
    // Columns are numbered from 1, as in the entries and the definition. The names fit the record
    // chosen above; rows of another kind stand under the same headings.
    for (std::size_t column = 1; column <= columns; ++column) {
        const std::string name =
            haveDefinition ? definition.Column(kind, rowKind, column).strName : std::string();
        html += "<th>" + std::to_string(column) +
                (name.empty() ? "" : "<br>" + QuarvelCheckText::MarkupEscaped(name)) + "</th>";
    }
    html += "</tr></thead><tbody>";
    // Only the table stops at kMaxLines records. Faults further down still appear in the list of
    // entries that Page writes.
    for (std::size_t i = 0; i < records.size() && i < kMaxLines; ++i) {
        const auto& record = records[i];
        // Looked up by the record's own line number, not by the index, because the entries name
        // lines that way.
        const auto lineFault = faults.find({record.nLine, 0});
        html += lineFault != faults.end()
                    ? "<tr class=\"line-fault\" title=\"" +
                          QuarvelCheckText::MarkupEscaped(lineFault->second) + "\">"
                    : std::string("<tr>");
        html += "<th>" + std::to_string(record.nLine) + "</th>";
        // A short record ends its row early, which lets a missing column be seen.
        for (std::size_t column = 1; column <= record.vecFields.size(); ++column) {
            // The text is escaped after Shown has worked on it, so that no character reference can
            // be cut or altered.
            const std::string value = QuarvelCheckText::MarkupEscaped(
                QuarvelCheckText::Shown(record.vecFields[column - 1].strValue, 60));
            const auto fault = faults.find({record.nLine, column});
            if (fault == faults.end()) {
                const bool inDate = dateCells.count({record.nLine, column}) > 0;
                html += (inDate ? "<td class=\"date\">" : "<td>") + value + "</td>";
            } else {
                html += "<td class=\"fault\">" + value + "<span class=\"expects\">" +
                        QuarvelCheckText::MarkupEscaped(fault->second) + "</span></td>";
            }
        }
        html += "</tr>";
    }
    html += "</tbody></table>";
    if (records.size() > kMaxLines) {
        html += "<p>（" + std::to_string(kMaxLines) + "行目までを表示）</p>";
    }
    return html;
}

// The styles are part of the page and the tables are already rendered, so nothing is loaded from
// elsewhere when it is opened.
std::string QuarvelCheckHtml::Page() const {
    // Indexed by the number of the verdict: the enum has to keep its values within 0 to 3, with
    // conforming files at 0 and content errors at 1.
    std::size_t counts[4] = {0, 0, 0, 0};
    for (const Section& section : m_vecSections) {
        // Results that are only listed get a section below but are left out of the counts, so the
        // counts can add up to less than the number of sections.
        if (!section.result.bListedOnly) {
            ++counts[static_cast<int>(section.result.verdict)];
        }
    }
    // The policy forbids scripts, images and every other load; inline styles have to be allowed or
    // the style element that follows would be ignored.
    std::string html =
        "<!DOCTYPE html><html lang=\"ja\"><head><meta charset=\"utf-8\">"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "style-src 'unsafe-inline'\"><title>quarvel-check</title><style>";
    html += kStyle;
    html += "</style></head><body><h1>CSVファイルの検査結果</h1><p class=\"summary\">";
    html += "<span class=\"ok\">適合 " + std::to_string(counts[0]) + "件</span>";
    html += "<span class=\"errors\">内容に誤りあり " + std::to_string(counts[1]) + "件</span>";
    // Skipped files count as not examined here: two of the one and one of the other show as 3.
    html += "<span class=\"unexamined\">未検査 " + std::to_string(counts[2] + counts[3]) +
            "件</span></p>";
    for (const Section& section : m_vecSections) {
        const QuarvelCheckFileResult& result = section.result;
        html += "<section class=\"file\"><h2>" + Shown(result.strPath);
        if (!result.strCommand.empty()) {
            html += "（" +
                    QuarvelCheckText::MarkupEscaped(result.strCommand + " " + result.strVersion) +
                    "）";
        }
        html += " <span class=\"verdict " + std::string(VerdictClass(result.verdict)) + "\">" +
                VerdictWords(result.verdict) + "</span></h2>";
        if (!result.strReason.empty()) {
            html += "<p>" + Shown(result.strReason) + "</p>";
        }
        if (!result.strNote.empty()) {
            html += "<p>" + Shown(result.strNote) + "</p>";
        }
        // Tested first so that a file without entries leaves no empty list on the page.
        if (!result.vecEntries.empty()) {
            html += "<ul class=\"entries\">";
            for (const QuarvelCheckEntry& entry : result.vecEntries) {
                html += "<li>" + std::string(entry.bNote ? "注: " : "") +
                        QuarvelCheckText::MarkupEscaped(QuarvelCheckReport::Describe(entry, true));
                if (!entry.strExpected.empty()) {
                    html += "<br>期待: " + QuarvelCheckText::MarkupEscaped(entry.strExpected);
                }
                if (!entry.strReason.empty()) {
                    html += "<br>理由: " + QuarvelCheckText::MarkupEscaped(entry.strReason);
                }
                html += "</li>";
            }
            html += "</ul>";
        }
        // The table is finished markup whose values were escaped in Table; escaping it again would
        // show its tags as text.
        html += section.strTable + "</section>";
    }
    return html + "</body></html>\n";
}

bool QuarvelCheckHtml::Write(const std::string& path, std::string& error) const {
    // A page already at `path` is replaced, so a check can be repeated with the same output name.
    return QuarvelCheckFile::Write(path, Page(), QuarvelCheckFile::Existing::kReplace, error);
}
