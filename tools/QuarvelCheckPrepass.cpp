#include "QuarvelCheckPrepass.h"

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <string_view>

#include "CLCCsvTokenizer.h"
#include "CLCDOMParser.h"
#include "CLCPublicFunction.h"
#include "QuarvelCheckParserUse.h"
#include "Xbrl/CLCXbrlDefine.h"

namespace {

std::string ColumnCountMessage(std::size_t found, std::size_t expected) {
    return std::to_string(found) + "列（この様式は" + std::to_string(expected) + "列）";
}

// A record as the pass reads it: its values, the line it starts on, and whether a line end
// follows it.
struct RecordView {
    std::vector<std::string_view> values;
    std::size_t nLine = 0;
    bool bLineEnd = false;
    std::deque<std::string> joined;  // values that are no view of the text (a deque never moves)
};

bool IsBlank(const RecordView& record) {
    return std::all_of(record.values.begin(), record.values.end(),
                       [](std::string_view value) { return CLCCsvTokenizer::Trim(value).empty(); });
}

// Faults of one kind past this many are counted, not listed: a file of millions of faulty lines
// gets its first ones and a count, in a report (and a memory) of a bounded size.
constexpr std::size_t kMaxListedPerFault = 1000;

// The faults of a pass: the first kMaxListedPerFault of each kind, and how many of each.
class Findings {
public:
    void Add(QuarvelCheckEntry entry) {
        if (++m_mapCounts[entry.strFault] <= kMaxListedPerFault) {
            m_vecEntries.push_back(std::move(entry));
        }
    }
    // The faults listed, then per kind with more one entry without a line that counts the rest.
    std::vector<QuarvelCheckEntry> Done() && {
        for (const auto& [fault, count] : m_mapCounts) {
            if (count > kMaxListedPerFault) {
                QuarvelCheckEntry more;
                more.strFault = fault;
                more.strMessage = "ほか" + std::to_string(count - kMaxListedPerFault) +
                                  "行にも同じ種類の誤り（最初の" +
                                  std::to_string(kMaxListedPerFault) + "行まで表示）";
                m_vecEntries.push_back(std::move(more));
            }
        }
        return std::move(m_vecEntries);
    }

private:
    std::vector<QuarvelCheckEntry> m_vecEntries;
    std::map<std::string, std::size_t> m_mapCounts;
};

// The faults of one record: of a form with `definition`, or of a statement (null) whose lines
// have `columns` columns. A last line end leaves no record worth a word; an empty line
// elsewhere does.
void Judge(const RecordView& record, bool first, bool last,
           const QuarvelCheckDefinition* definition, std::size_t columns, Findings& entries) {
    const auto fault = [&](const char* kind, std::string message) {
        QuarvelCheckEntry entry;
        entry.nLine = record.nLine;
        entry.strFault = kind;
        entry.strMessage = std::move(message);
        entries.Add(std::move(entry));
    };
    if (IsBlank(record)) {
        if (record.values.size() > 1 || !last || record.bLineEnd) {
            fault("blank", "空行");
        }
        return;
    }
    if (definition == nullptr) {
        if (columns > 0 && record.values.size() != columns) {
            fault("columns", ColumnCountMessage(record.values.size(), columns));
        }
        return;
    }
    const std::string kind(CLCCsvTokenizer::Trim(record.values.front()));
    if (!definition->HasFormatKind(kind)) {
        const bool header =
            first && std::any_of(record.values.begin(), record.values.end(), [&](auto value) {
                return definition->IsItemName(std::string(CLCCsvTokenizer::Trim(value)));
            });
        if (header) {
            fault("header", "見出し行（項目名の行）はこの様式に書かない");
        } else {
            fault("kind",
                  "フォーマット区分「" + QuarvelCheckText::Shown(kind) + "」はこの様式にない");
        }
        return;
    }
    if (!definition->ColumnCountFits(kind, record.values.size())) {
        fault("columns", ColumnCountMessage(record.values.size(), definition->ColumnCount(kind)));
    }
}

std::vector<QuarvelCheckEntry> Judged(const QuarvelCheckCsv& csv,
                                      const QuarvelCheckDefinition* definition,
                                      std::size_t columns) {
    Findings entries;
    const auto& records = csv.GetRecords();
    RecordView view;
    for (std::size_t i = 0; i < records.size(); ++i) {
        view.values.clear();
        for (const QuarvelCheckCsv::Field& field : records[i].vecFields) {
            view.values.push_back(field.strValue);
        }
        view.nLine = records[i].nLine;
        view.bLineEnd = !records[i].strLineEnd.empty();
        Judge(view, i == 0, i + 1 == records.size(), definition, columns, entries);
    }
    return std::move(entries).Done();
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
    return Judged(csv, &definition, 0);
}

std::vector<QuarvelCheckEntry> QuarvelCheckPrepass::ScanStatement(const QuarvelCheckCsv& csv,
                                                                  std::size_t columns) {
    return Judged(csv, nullptr, columns);
}

std::vector<QuarvelCheckEntry> QuarvelCheckPrepass::ScanFile(
    const std::string& path, const QuarvelCheckDefinition* definition, std::size_t columns) {
    Findings entries;
    std::string text;
    QuarvelCheckText::Encoding encoding = QuarvelCheckText::Encoding::kWindows31j;
    std::string error;
    if (!QuarvelCheckText::ReadFile(path, QuarvelCheckCsv::kMaxFileBytes, text, encoding, error)) {
        return {};
    }
    // One record ahead, so that the last one is known as the last.
    CLCCsvTokenizer tokenizer(text,
                              {.bTrimValues = true, .nMaxFields = QuarvelCheckCsv::kMaxFields});
    CLCCsvTokenizer::Field token;
    RecordView record;
    RecordView next;
    std::size_t index = 0;
    bool pending = false;
    while (tokenizer.Next(token) == CLCCsvTokenizer::Step::Field) {
        next.values.push_back(tokenizer.Value(token, next.joined.emplace_back()));
        if (!token.bLastOfRecord) {
            continue;
        }
        next.nLine = tokenizer.RecordLine();
        next.bLineEnd = !token.lineEnd.empty();
        if (pending) {
            Judge(record, index++ == 0, false, definition, columns, entries);
        }
        std::swap(record, next);
        next.values.clear();
        next.joined.clear();
        pending = true;
    }
    if (pending) {
        Judge(record, index == 0, true, definition, columns, entries);
    }
    return std::move(entries).Done();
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
