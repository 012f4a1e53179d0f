/*
 * Builds a model of one definition file, one Report per matching report element with the items
 * under it, and answers questions about columns from that model. Load fills m_vecReports by
 * walking a parser cursor, and Shared wraps Load with a process-wide map so that calls with the
 * same file and version get the same instance. The column queries pick a report with FindReport
 * and then walk its items in document order; Column joins the name from NameOf with the wants
 * gathered by AddWants and AddDate. Those wants hold raw pointers into the items, so the
 * definition has to outlive them.
 */
#include "QuarvelCheckDefinition.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "CLCDOMParser.h"
#include "CLCDefinitionCache.h"
#include "DetailAccountTitle/CLCDatCsvFile.h"
#include "DetailAccountTitle/CLCDatValidator.h"
#include "DetailAccountTitle/CLCDatXMLDefDate.h"
#include "DetailAccountTitle/CLCDatXMLDefKubun.h"

namespace {

// The empty text needs its own test: find_first_not_of gives npos for it as well, so it would
// otherwise pass as digits.
bool AllDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The library's columns count from 0, -1 for none; the checker's from 1, 0 for none.
std::size_t FromOne(int64_t column) {
    // Library column 5 becomes 6, and a negative column becomes 0, which matches no column counted
    // from 1.
    return column >= 0 ? static_cast<std::size_t>(column) + 1 : 0;
}

// The result is a reference, so an item without a validator needs an empty list that outlives the
// call, hence the static.
const std::vector<std::unique_ptr<CLCDatValidItem>>& ChecksOf(const CLCDatXMLDefineNode& item) {
    static const std::vector<std::unique_ptr<CLCDatValidItem>> kNone;
    const CLCDatValidator* validator = item.GetValidator();
    return validator != nullptr ? validator->GetItems() : kNone;
}

}  // namespace

std::string QuarvelCheckDefinition::FileFor(const std::string& bundlePath,
                                            const std::string& reportId,
                                            const std::string& version) {
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    const char* folder = reportId.rfind("HOI", 0) == 0 ? "AccountTitle" : "AppendedTable";
    return (std::filesystem::path(bundlePath) / folder / (reportId + "_" + version + "_vld.xml"))
        .string();
}

bool QuarvelCheckDefinition::Load(const std::string& file, const std::string& version,
                                  std::string& error) {
    // The old reports go first and the error is set in advance, so an early return needs no
    // message of its own. Only the end of the method clears the error.
    m_vecReports.clear();
    error = "the definition " + file + " cannot be read";
    // The library's own parsed copy of the file: parsed once per process, as for its checks.
    CLCDOMParser parser;
    if (!parser.ParseDefinition(file) || parser.MoveRoot() != 0 || parser.MoveFirstChild() != 0) {
        return false;
    }
    do {
        // In a do-while, continue jumps to the condition, so the cursor still moves on to the next
        // sibling. A file without a report of this version therefore loads successfully with no
        // reports, which HasReports reveals.
        if (parser.GetNodeName() != "report" || parser.GetAttribute("reportVR") != version) {
            continue;
        }
        std::optional<std::vector<int64_t>> otherColumns =
            CLCDatCsvFile::ParseColumnCounts(parser.GetAttribute("columnNumEx"));
        if (!otherColumns) {
            // The library refuses such a definition too.
            m_vecReports.clear();
            return false;
        }
        // A columnNum without a leading number converts to 0, which ColumnCount and
        // ColumnCountFits take as not stated.
        Report report{parser.GetAttribute("id"),
                      static_cast<std::size_t>(
                          std::strtoull(parser.GetAttribute("columnNum").c_str(), nullptr, 10)),
                      std::move(*otherColumns),
                      {}};
        // The descent into the items must be undone by MoveParent, and only if it succeeded;
        // otherwise the outer MoveNextSibling would continue from the wrong level.
        if (parser.MoveFirstChild() == 0) {
            do {
                if (parser.GetNodeName() != "item") {
                    continue;
                }
                // An item the library cannot build breaks the definition for the library too.
                std::unique_ptr<CLCDatXMLDefineNode> item =
                    CLCDatXMLDefineNode::CreateNode(&parser);
                if (!item) {
                    // Reports read before the bad item are dropped too, so a failed load leaves an
                    // empty model and not a partial one.
                    m_vecReports.clear();
                    return false;
                }
                report.vecItems.push_back(std::move(item));
            } while (parser.MoveNextSibling() == 0);
            parser.MoveParent();
        }
        m_vecReports.push_back(std::move(report));
    } while (parser.MoveNextSibling() == 0);
    error.clear();
    return true;
}

std::shared_ptr<const QuarvelCheckDefinition> QuarvelCheckDefinition::Shared(
    const std::string& file, const std::string& version, std::string& error) {
    // A model stays valid while the library keeps the same parsed document of its file; a
    // changed file gets a new document and so a new model.
    struct Kept {
        // Being weak, this does not keep the parsed document alive. Once the document is gone,
        // lock() gives null, which cannot equal the non-null current document, so the entry counts
        // as stale.
        std::weak_ptr<const CLCDOMParser> document;
        std::shared_ptr<const QuarvelCheckDefinition> definition;
    };
    // This is the size at which sweeping starts, not a hard limit: entries whose document still
    // lives stay, so the map can grow beyond it.
    constexpr std::size_t kMaxKept = 256;
    static std::mutex mutex;
    static std::map<std::pair<std::string, std::string>, Kept> kept;

    // Fetched before the mutex is taken, so other callers are not held up by this lookup. Load
    // further down does run under the mutex, which makes threads asking for the same file build
    // the model once.
    const std::shared_ptr<const CLCDOMParser> document = CLCDefinitionCache::Get(file);
    if (!document) {
        error = "the definition " + file + " cannot be read";
        return nullptr;
    }
    const std::lock_guard<std::mutex> lock(mutex);
    if (kept.size() >= kMaxKept) {
        std::erase_if(kept, [](const auto& item) { return item.second.document.expired(); });
    }
    // A new key gets an empty entry here, whose null definition leads on to Load. The sweep has to
    // come before this line, since it could erase the entry that the reference points to.
    Kept& entry = kept[{file, version}];
    if (entry.definition && entry.document.lock() == document) {
        error.clear();
        return entry.definition;
    }
    auto definition = std::make_shared<QuarvelCheckDefinition>();
    if (!definition->Load(file, version, error)) {
        // Removes the placeholder or stale entry so that the next call tries again. The reference
        // above dangles from here on, hence the immediate return.
        kept.erase({file, version});
        return nullptr;
    }
    // Callers holding the replaced model keep it through their own shared_ptr.
    entry = Kept{document, definition};
    return definition;
}

const QuarvelCheckDefinition::Report* QuarvelCheckDefinition::FindReport(
    const std::string& formatKind) const {
    // "0601-1(2)" becomes "0601-1". Without a bracket, find gives npos and substr keeps the whole
    // text.
    const std::string bare = formatKind.substr(0, formatKind.find('('));
    for (const Report& report : m_vecReports) {
        if (report.strId == bare) {
            return &report;
        }
    }
    return nullptr;
}

std::string QuarvelCheckDefinition::NameOf(const Report& report, const std::string& rowKind,
                                           std::size_t column) {
    // An empty row kind on either side matches everything.
    const auto applies = [&](const Item& item) {
        return rowKind.empty() || item.GetMeisaiGoukei().empty() ||
               item.GetMeisaiGoukei() == rowKind;
    };
    // The item that owns the column names it best, on the record's own row kind first: a total
    // row's "must be empty" item covers many columns that detail rows name one by one.
    for (const bool sameRowKind : {true, false}) {
        // The second pass drops the row kind condition, so a column owned only by a total item
        // still gets a name on a detail row.
        for (const auto& item : report.vecItems) {
            if (FromOne(item->GetColumn()) == column && (!sameRowKind || applies(*item))) {
                return item->GetName();
            }
        }
    }
    // Then an item that checks the column as a part of itself (the year of a date).
    for (const auto& item : report.vecItems) {
        // Unlike the second pass above, a match through a check still has to fit the row kind.
        for (const auto& check : ChecksOf(*item)) {
            if (FromOne(check->GetColumn()) == column && applies(*item)) {
                return item->GetName();
            }
        }
    }
    return {};
}

// Adds to what is already in wants, because Column calls this for several items in turn: flags
// stay set once set, while a later item's code width replaces an earlier one.
void QuarvelCheckDefinition::AddWants(const Item& item, std::size_t column,
                                      QuarvelCheckColumn& wants) {
    // Collected first and combined after the loop, because the digits check and the length check
    // may come in either order.
    bool digitsOnly = false;
    std::size_t fixedLength = 0;
    for (const auto& check : ChecksOf(item)) {
        if (FromOne(check->GetColumn()) != column) {
            continue;
        }
        wants.vecChecks.push_back(check.get());
        const std::string& id = check->GetId();
        if (id == "multibyte") {
            wants.bFullWidth = true;
        } else if (id == "number" || id == "range" || id == "range2") {
            wants.bAmount = true;
        } else if (id == "decimal") {
            wants.bDecimal = true;
        } else if (id == "alnum") {
            digitsOnly = true;
        } else if (id == "length" && AllDigits(check->GetValue())) {
            fixedLength = static_cast<std::size_t>(std::atoll(check->GetValue().c_str()));
        }
    }
    // Only codes and the parts of dates are padded: a registration or corporate number that is
    // short has lost a digit somewhere, not a leading zero.
    const bool code = dynamic_cast<const CLCDatXMLDefKubun*>(&item) != nullptr ||
                      dynamic_cast<const CLCDatXMLDefDate*>(&item) != nullptr;
    // A code item with an alnum check and a length of 2 gives width 2; the same checks on another
    // type of item leave it 0.
    if (code && digitsOnly && fixedLength > 0) {
        wants.nCodeWidth = fixedLength;
    }
    // Called even when no check matched the column, because the span of a date is worked out from
    // the whole item.
    AddDate(item, column, wants);
}

// The columns of a date item: its own (the era code) and those its checks name.
void QuarvelCheckDefinition::AddDate(const Item& item, std::size_t column,
                                     QuarvelCheckColumn& wants) {
    if (dynamic_cast<const CLCDatXMLDefDate*>(&item) == nullptr) {
        return;
    }
    // With the item's own column at 3 in library counting and checks on 4, 5 and 6, first is 4 and
    // last is 7, so each of those columns reports a date starting at 4 and spanning 4. An item
    // without a column of its own has first 0 and is left out below.
    const std::size_t first = FromOne(item.GetColumn());
    std::size_t last = first;
    for (const auto& check : ChecksOf(item)) {
        last = std::max(last, FromOne(check->GetColumn()));
    }
    if (first > 0 && column >= first && column <= last) {
        wants.nDateFirstColumn = first;
        wants.nDateColumns = last - first + 1;
    }
}

QuarvelCheckColumn QuarvelCheckDefinition::Column(const std::string& formatKind,
                                                  const std::string& rowKind,
                                                  std::size_t column) const {
    QuarvelCheckColumn wants;
    // The first two columns are the record's kinds, named by the layout rather than by an item.
    if (column == 1) {
        // Set before the report is looked up, so these two names are given even for an unknown
        // format kind.
        wants.strName = "フォーマット区分";
    } else if (column == 2 && !rowKind.empty()) {
        wants.strName = "行区分";
    }
    const Report* report = FindReport(formatKind);
    if (report == nullptr) {
        return wants;
    }
    if (wants.strName.empty()) {
        wants.strName = NameOf(*report, rowKind, column);
    }
    for (const auto& item : report->vecItems) {
        const std::string& itemRowKind = item->GetMeisaiGoukei();
        // Stricter than NameOf, which may borrow a name from another row kind: the checks of a
        // total row must not describe a detail row.
        if (rowKind.empty() || itemRowKind.empty() || itemRowKind == rowKind) {
            AddWants(*item, column, wants);
        }
    }
    return wants;
}

std::size_t QuarvelCheckDefinition::ColumnCount(const std::string& formatKind) const {
    const Report* report = FindReport(formatKind);
    return report != nullptr ? report->nColumns : 0;
}

bool QuarvelCheckDefinition::ColumnCountFits(const std::string& formatKind,
                                             std::size_t fields) const {
    const Report* report = FindReport(formatKind);
    // The null test must come first, as the later terms read through the pointer.
    return report == nullptr || report->nColumns == 0 ||
           CLCDatCsvFile::ColumnCountFits(static_cast<int64_t>(fields),
                                          static_cast<int64_t>(report->nColumns),
                                          report->vecOtherColumns);
}

bool QuarvelCheckDefinition::IsItemName(const std::string& text) const {
    for (const Report& report : m_vecReports) {
        for (const auto& item : report.vecItems) {
            // A blank cell must not match an item whose name is empty.
            if (!text.empty() && item->GetName() == text) {
                return true;
            }
        }
    }
    return false;
}

std::string QuarvelCheckDefinition::RestoredFormatKind(const std::string& shortened) const {
    // A text that already is a format kind is left alone, so an empty result means there is
    // nothing to restore.
    if (shortened.empty() || HasFormatKind(shortened)) {
        return {};
    }
    std::string found;
    for (const Report& report : m_vecReports) {
        const std::string& id = report.strId;
        const std::size_t zeros = id.find_first_not_of('0');
        // For "0601-1" zeros is 1 and the rest is "601-1". An id made of zeros alone gives npos
        // and is passed over.
        if (zeros != std::string::npos && zeros > 0 && id.substr(zeros) == shortened) {
            // Ids "01-1" and "001-1" both shorten to "1-1", so neither is chosen; two reports
            // sharing one id are no conflict.
            if (!found.empty() && found != id) {
                return {};
            }
            found = id;
        }
    }
    return found;
}
