#include "QuarvelCheckPrepass.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "CLCCsvTokenizer.h"
#include "CLCDOMParser.h"
#include "CLCPublicFunction.h"
#include "QuarvelCheckParserUse.h"
#include "Xbrl/CLCXbrlDefine.h"

namespace {

// A value as the library's readers take it: without white space at either end.
std::string_view Trimmed(const QuarvelCheckCsv::Field& field) {
    return CLCCsvTokenizer::Trim(field.strValue);
}

bool IsBlank(const QuarvelCheckCsv::Record& record) {
    for (const QuarvelCheckCsv::Field& field : record.vecFields) {
        if (!Trimmed(field).empty()) {
            return false;
        }
    }
    return true;
}

// A last line end leaves no record worth a word; an empty line elsewhere does.
bool IsBlankLine(const std::vector<QuarvelCheckCsv::Record>& records, std::size_t i) {
    const QuarvelCheckCsv::Record& record = records[i];
    return IsBlank(record) &&
           (record.vecFields.size() > 1 || i + 1 < records.size() || !record.strLineEnd.empty());
}

bool NamesAnItem(const QuarvelCheckCsv::Record& record, const QuarvelCheckDefinition& definition) {
    for (const QuarvelCheckCsv::Field& field : record.vecFields) {
        if (definition.IsItemName(std::string(Trimmed(field)))) {
            return true;
        }
    }
    return false;
}

QuarvelCheckEntry Fault(const QuarvelCheckCsv::Record& record, const char* fault,
                        std::string message) {
    QuarvelCheckEntry entry;
    entry.nLine = record.nLine;
    entry.strFault = fault;
    entry.strMessage = std::move(message);
    return entry;
}

std::string ColumnCountMessage(std::size_t found, std::size_t expected) {
    return std::to_string(found) + "列（この様式は" + std::to_string(expected) + "列）";
}

// Whether the library's entry reports the fault of a finding at the same record: a format kind
// it cannot place or an empty one (a header row, a blank line of commas), a statement line of
// another column count or with nothing in its first column.
bool SameFault(const QuarvelCheckEntry& finding, const QuarvelCheckEntry& entry) {
    const bool kind =
        entry.nColumn == 1 && (entry.strCode == "HCL9580E" || entry.strCode == "HCL9570E");
    if (finding.strFault == "kind" || finding.strFault == "header") {
        return kind;
    }
    if (finding.strFault == "blank") {
        return kind || entry.strCode == "HCL9840E" || entry.strCode == "HCL9890E";
    }
    return entry.strCode == "HCL9840E";
}

// The number the library's entries give the record that starts on `line`; 0 for none. The
// statement reader counts every record, the detail reader from the first that has something.
std::size_t EntryLineOf(const QuarvelCheckCsv& csv, std::size_t line, bool everyRecord) {
    const auto& records = csv.GetRecords();
    const auto found = std::lower_bound(
        records.begin(), records.end(), line,
        [](const QuarvelCheckCsv::Record& record, std::size_t at) { return record.nLine < at; });
    if (found == records.end() || found->nLine != line) {
        return 0;
    }
    return everyRecord ? static_cast<std::size_t>(found - records.begin()) + 1 : found->nEntryLine;
}

// The library's entry that reports the finding's fault at the finding's record, or end.
std::vector<QuarvelCheckEntry>::iterator SameEntry(const QuarvelCheckCsv& csv,
                                                   const QuarvelCheckEntry& finding,
                                                   std::vector<QuarvelCheckEntry>& entries,
                                                   bool statement) {
    const std::size_t line = EntryLineOf(csv, finding.nLine, statement);
    return std::find_if(entries.begin(), entries.end(), [&](const QuarvelCheckEntry& entry) {
        return line != 0 && entry.nLine == line && SameFault(finding, entry);
    });
}

// Moves the cursor to the first child element named `name` (with `attribute` equal to `value`
// when one is given); false with the cursor left where it was.
bool ToChild(CLCDOMParser& parser, const char* name, const char* attribute, const char* value) {
    if (parser.MoveFirstChild() != 0) {
        return false;
    }
    do {
        if (parser.GetNodeName() == name &&
            (attribute == nullptr || parser.GetAttribute(attribute) == value)) {
            return true;
        }
    } while (parser.MoveNextSibling() == 0);
    parser.MoveParent();
    return false;
}

}  // namespace

std::vector<QuarvelCheckEntry> QuarvelCheckPrepass::Scan(const QuarvelCheckCsv& csv,
                                                         const QuarvelCheckDefinition& definition) {
    std::vector<QuarvelCheckEntry> entries;
    const auto& records = csv.GetRecords();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const QuarvelCheckCsv::Record& record = records[i];
        if (IsBlank(record)) {
            if (IsBlankLine(records, i)) {
                entries.push_back(Fault(record, "blank", "空行"));
            }
            continue;
        }
        const std::string kind(Trimmed(record.vecFields.front()));
        if (!definition.HasFormatKind(kind)) {
            if (i == 0 && NamesAnItem(record, definition)) {
                entries.push_back(
                    Fault(record, "header", "見出し行（項目名の行）はこの様式に書かない"));
            } else {
                entries.push_back(Fault(
                    record, "kind",
                    "フォーマット区分「" + QuarvelCheckText::Shown(kind) + "」はこの様式にない"));
            }
            continue;
        }
        const std::size_t expected = definition.ColumnCount(kind);
        const std::size_t found = record.vecFields.size();
        if (expected > 0 && found != expected) {
            entries.push_back(Fault(record, "columns", ColumnCountMessage(found, expected)));
        }
    }
    return entries;
}

std::vector<QuarvelCheckEntry> QuarvelCheckPrepass::ScanStatement(const QuarvelCheckCsv& csv,
                                                                  std::size_t columns) {
    std::vector<QuarvelCheckEntry> entries;
    const auto& records = csv.GetRecords();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const QuarvelCheckCsv::Record& record = records[i];
        if (IsBlank(record)) {
            if (IsBlankLine(records, i)) {
                entries.push_back(Fault(record, "blank", "空行"));
            }
        } else if (columns > 0 && record.vecFields.size() != columns) {
            entries.push_back(
                Fault(record, "columns", ColumnCountMessage(record.vecFields.size(), columns)));
        }
    }
    return entries;
}

std::size_t QuarvelCheckPrepass::StatementColumns() {
    // The rule of every line: RecordCheck / item lineType="ALLLINE_BASIC" /
    // valid id="ELEMENTSCOUNT" / content count="5".
    const std::string file = CLCPublicFunction::LoadResoucePath(xbrl::kResourceFolderId);
    QuarvelCheckParserUse use;
    CLCDOMParser& parser = use.Get();
    if (file.empty() || !use.Started() || !parser.Parse(file) || parser.MoveRoot() != 0 ||
        parser.MoveFirstChild() != 0) {
        return 0;
    }
    do {
        if (parser.GetNodeName() != "RecordCheck") {
            continue;
        }
        std::size_t depth = 0;
        depth += ToChild(parser, "item", "lineType", "ALLLINE_BASIC") ? 1 : 0;
        depth += depth == 1 && ToChild(parser, "valid", "id", "ELEMENTSCOUNT") ? 1 : 0;
        if (depth == 2 && ToChild(parser, "content", nullptr, nullptr)) {
            const auto count =
                CLCPublicFunction::ParseDecimal(parser.GetAttribute("count"), 1, 999);
            return count ? static_cast<std::size_t>(*count) : 0;
        }
        for (; depth > 0; --depth) {
            parser.MoveParent();
        }
    } while (parser.MoveNextSibling() == 0);
    return 0;
}

std::vector<QuarvelCheckEntry> QuarvelCheckPrepass::Joined(const QuarvelCheckCsv& csv,
                                                           std::vector<QuarvelCheckEntry> findings,
                                                           std::vector<QuarvelCheckEntry> entries,
                                                           bool statement) {
    std::vector<QuarvelCheckEntry> joined;
    for (QuarvelCheckEntry& finding : findings) {
        const auto same = SameEntry(csv, finding, entries, statement);
        if (same == entries.end()) {
            joined.push_back(std::move(finding));
            continue;
        }
        same->strReason = same->strReason.empty() ? finding.strMessage
                                                  : finding.strMessage + "; " + same->strReason;
    }
    joined.insert(joined.end(), std::make_move_iterator(entries.begin()),
                  std::make_move_iterator(entries.end()));
    return joined;
}

std::vector<QuarvelCheckEntry> QuarvelCheckPrepass::NotReported(
    const QuarvelCheckCsv& csv, std::vector<QuarvelCheckEntry> findings,
    const std::vector<QuarvelCheckEntry>& entries, bool statement) {
    std::vector<QuarvelCheckEntry> copy = entries;
    std::erase_if(findings, [&](const QuarvelCheckEntry& finding) {
        return SameEntry(csv, finding, copy, statement) != copy.end();
    });
    return findings;
}

void QuarvelCheckPrepass::MarkNotes(std::vector<QuarvelCheckEntry>& findings) {
    for (QuarvelCheckEntry& finding : findings) {
        finding.bNote = true;
    }
}
