#include "QuarvelCheckBatch.h"

#include <unistd.h>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>

#include "CLCCheckScope.h"
#include "CLCPublicFunction.h"
#include "CLICsvConvXML.h"
#include "QuarvelCheckPool.h"
#include "QuarvelCheckPrepass.h"

namespace fs = std::filesystem;

namespace {

using Verdict = QuarvelCheckFileResult::Verdict;

// Reads a file the library reported on, for the values of its entries. The library could not
// read a file saved as UTF-8 as text, so nothing of its content was examined: the result says
// so and how to mend it. False with `error` set when the file cannot be read.
bool LoadForValues(const std::string& path, QuarvelCheckCsv& csv, QuarvelCheckFileResult& result,
                   std::string& error) {
    if (!csv.Load(path, error)) {
        return false;
    }
    if (csv.GetEncoding() != QuarvelCheckCsv::Encoding::kWindows31j) {
        result.verdict = Verdict::kNotExamined;
        result.strNote = "saved as UTF-8, not Windows-31J: \"quarvel-check fix " + path +
                         "\" writes a Windows-31J copy";
    }
    return true;
}

Verdict FromConformity(int64_t conformity) {
    return conformity == 1   ? Verdict::kConforms
           : conformity == 2 ? Verdict::kContentErrors
                             : Verdict::kNotExamined;
}

// Check result kinds of a statement file: 0 complete, 1 incomplete, 2 inconsistent with the
// other files, 3 format error (not examined).
Verdict FromCheckResult(const std::string& kind) {
    return kind == "0"                  ? Verdict::kConforms
           : kind == "1" || kind == "2" ? Verdict::kContentErrors
                                        : Verdict::kNotExamined;
}

QuarvelCheckFileResult Started(const QuarvelCheckTarget& target) {
    QuarvelCheckFileResult result;
    result.strPath = target.strPath;
    result.strCommand = target.Command();
    result.strReportId = target.strReportId;
    result.strVersion = target.strVersion;
    return result;
}

// A counter on standard error while many files are checked, only for a terminal: the line is
// rewritten in place and cleared at the end.
class Progress {
public:
    explicit Progress(std::size_t total)
        : m_total(total), m_bShown(total > 1 && isatty(STDERR_FILENO) == 1) {}
    ~Progress() {
        if (m_bShown) {
            std::cerr << "\r\033[K" << std::flush;
        }
    }
    void Step(std::size_t done) const {
        if (m_bShown) {
            std::cerr << "\r\033[Kchecking " << done << " of " << m_total << std::flush;
        }
    }
    bool Shown() const { return m_bShown; }
    // Clears the counter before a report line, so that the two never mix on one terminal line.
    void Clear() const {
        if (m_bShown) {
            std::cerr << "\r\033[K" << std::flush;
        }
    }

private:
    std::size_t m_total;
    bool m_bShown;
};

}  // namespace

std::shared_ptr<const QuarvelCheckDefinition> QuarvelCheckBatch::Definition(
    const std::string& reportId, const std::string& version) const {
    std::string error;
    return QuarvelCheckDefinition::Shared(
        QuarvelCheckDefinition::FileFor(m_strBundlePath, reportId, version), version, error);
}

std::size_t QuarvelCheckBatch::StatementColumns() const {
    if (!m_nStatementColumns) {
        m_nStatementColumns = QuarvelCheckPrepass::StatementColumns();
    }
    return *m_nStatementColumns;
}

QuarvelCheckFileResult QuarvelCheckBatch::CheckFile(const QuarvelCheckTarget& target) const {
    // The library's check and the checker's reading of the definition are one check: the
    // definition file is looked at once.
    const CLCCheckScope check;
    QuarvelCheckFileResult result = Started(target);
    CLICsvConvXML library;
    const bool breakdown = target.kind == QuarvelCheckTarget::Kind::kBreakdown;
    std::unique_ptr<CLICsvConvResultXML> record =
        breakdown
            ? library.CsvCheckToDetailAccountTitle2(target.strPath.c_str(),
                                                    target.strVersion.c_str())
            : library.CsvCheckToAppendedTable(target.strPath.c_str(), target.strVersion.c_str());
    if (!record) {
        result.strReason = "the library gave no result";
        return result;
    }
    result.verdict = FromConformity(record->Conformity);
    result.record["Result"] = record->Result;
    result.record["DetailErrorInfo"] = record->DetailErrorInfo;
    result.record["Conformity"] = record->Conformity;
    const std::shared_ptr<const QuarvelCheckDefinition> definition =
        Definition(target.strReportId, target.strVersion);
    if (record->DetailErrorInfo.empty()) {
        // What the pass finds on a file the library accepted is a note; the file is read a
        // record at a time, as large as it may be.
        if (definition != nullptr) {
            result.vecEntries = QuarvelCheckPrepass::ScanFile(target.strPath, definition.get(), 0);
            QuarvelCheckPrepass::MarkNotes(result.vecEntries);
        }
        return result;
    }
    // Values and column names come from the file and the definition as they are; either may be
    // missing (an unreadable file, a version without a shipped definition).
    QuarvelCheckCsv csv;
    std::string error;
    const bool haveCsv = LoadForValues(target.strPath, csv, result, error);
    if (!haveCsv) {
        result.strNote = "values not shown: the file " + error;
    }
    const auto namer = [&](const QuarvelCheckCsv::Record* row, std::size_t column) {
        if (row == nullptr || definition == nullptr) {
            return std::string();
        }
        const auto field = [&](std::size_t i) {
            return i < row->vecFields.size() ? std::string(row->vecFields[i].strValue)
                                             : std::string();
        };
        return definition->Column(field(0), breakdown ? field(1) : std::string(), column).strName;
    };
    result.vecEntries =
        QuarvelCheckEntries::Describe(record->DetailErrorInfo, haveCsv ? &csv : nullptr, namer);
    if (definition != nullptr && haveCsv) {
        QuarvelCheckEntries::AddExpectations(result.vecEntries, csv, *definition, breakdown);
        // The faults of every line come first: the library stops at the first of them.
        std::vector<QuarvelCheckEntry> findings = QuarvelCheckPrepass::Scan(csv, *definition);
        result.vecEntries =
            QuarvelCheckPrepass::Joined(csv, std::move(findings), std::move(result.vecEntries));
    }
    return result;
}

std::vector<QuarvelCheckFileResult> QuarvelCheckBatch::CheckStatements(
    const QuarvelCheckTarget& target) const {
    CLICsvConvXML library;
    std::unique_ptr<CLICsvConvXbrlResultXML> record =
        library.CsvCheckToXbrl2(target.strPath.c_str(), target.strVersion.c_str());
    std::vector<QuarvelCheckFileResult> results;
    QuarvelCheckFileResult folder = Started(target);
    if (!record) {
        folder.strReason = "the library gave no result";
        results.push_back(std::move(folder));
        return results;
    }
    // Entries about the folder as a whole (its composition, parameters) stand on their own.
    if (!record->DetailErrorInfo.empty() || record->XbrlCsvFileCount == 0) {
        folder.verdict = record->Result == "S_OK" && record->DetailErrorInfo.empty()
                             ? Verdict::kConforms
                             : Verdict::kNotExamined;
        folder.record["Result"] = record->Result;
        folder.record["DetailErrorInfo"] = record->DetailErrorInfo;
        folder.vecEntries = QuarvelCheckEntries::Describe(record->DetailErrorInfo, nullptr, {});
        results.push_back(std::move(folder));
    }
    const auto at = [](const std::vector<std::string>& array, std::size_t i) {
        return i < array.size() ? array[i] : std::string();
    };
    for (std::size_t i = 0; i < static_cast<std::size_t>(record->XbrlCsvFileCount); ++i) {
        QuarvelCheckFileResult file = Started(target);
        const std::string name = at(record->CsvFileNameArray, i);
        file.strPath = (fs::path(target.strPath) / name).string();
        // The folder check examines every file of the folder; a file whose name asks for another
        // check (a breakdown statement beside the statements) is judged by that check alone.
        if (QuarvelCheckNames::Infer(file.strPath).kind != QuarvelCheckTarget::Kind::kStatements) {
            continue;
        }
        file.verdict = FromCheckResult(at(record->CheckResultArray, i));
        file.record["Result"] = record->Result;
        file.record["CheckResult"] = at(record->CheckResultArray, i);
        file.record["XbrlType"] = at(record->XbrlTypeArray, i);
        file.record["StyleVersion"] = at(record->StyleVersionArray, i);
        file.record["CorporateName"] = at(record->CorporateNameArray, i);
        file.record["FiscalYearFrom"] = at(record->FiscalYearFromArray, i);
        file.record["FiscalYearTo"] = at(record->FiscalYearToArray, i);
        file.record["GenericCSV"] = at(record->GenericCSVArray, i);
        const std::string entries = at(record->DetailErrorInfoArray, i);
        file.record["DetailErrorInfo"] = entries;
        if (entries.empty()) {
            // Notes on a file without entries, read a record at a time.
            file.vecEntries =
                QuarvelCheckPrepass::ScanFile(file.strPath, nullptr, StatementColumns());
            if (file.verdict == Verdict::kConforms) {
                QuarvelCheckPrepass::MarkNotes(file.vecEntries);
            }
            results.push_back(std::move(file));
            continue;
        }
        QuarvelCheckCsv csv;
        std::string error;
        const bool haveCsv = LoadForValues(file.strPath, csv, file, error);
        file.vecEntries = QuarvelCheckEntries::Describe(entries, haveCsv ? &csv : nullptr,
                                                        QuarvelCheckEntries::StatementColumnName);
        if (haveCsv) {
            std::vector<QuarvelCheckEntry> findings =
                QuarvelCheckPrepass::ScanStatement(csv, StatementColumns());
            file.vecEntries = QuarvelCheckPrepass::Joined(csv, std::move(findings),
                                                          std::move(file.vecEntries), true);
        }
        results.push_back(std::move(file));
    }
    return results;
}

std::vector<QuarvelCheckFileResult> QuarvelCheckBatch::Check(
    const QuarvelCheckTarget& target) const {
    // The library trims every path it is given: it would check another file than this one.
    if (CLCPublicFunction::StringTrim(target.strPath) != target.strPath) {
        QuarvelCheckFileResult refused;
        refused.strPath = target.strPath;
        refused.verdict = Verdict::kSkipped;
        refused.strReason =
            "the path begins or ends with white space, which the library trims away: it would "
            "check another file (rename it)";
        return {refused};
    }
    if (target.kind == QuarvelCheckTarget::Kind::kStatements) {
        return CheckStatements(target);
    }
    if (target.Checked()) {
        return {CheckFile(target)};
    }
    QuarvelCheckFileResult skipped;
    skipped.strPath = target.strPath;
    skipped.verdict = Verdict::kSkipped;
    skipped.strReason = target.strReason;
    skipped.bListedOnly = target.bListedOnly;
    return {skipped};
}

void QuarvelCheckBatch::ReadDefinitions(const std::vector<QuarvelCheckTarget>& targets) const {
    std::set<std::pair<std::string, std::string>> forms;
    for (const QuarvelCheckTarget& target : targets) {
        if (target.kind == QuarvelCheckTarget::Kind::kBreakdown ||
            target.kind == QuarvelCheckTarget::Kind::kReturnSchedule) {
            forms.emplace(target.strReportId, target.strVersion);
        }
    }
    for (const auto& [reportId, version] : forms) {
        // A definition that cannot be read fails again, with its entry, in the check itself.
        Definition(reportId, version);
    }
}

int QuarvelCheckBatch::Run(const std::vector<std::string>& paths, QuarvelCheckReport& report) {
    const std::vector<QuarvelCheckTarget> targets = QuarvelCheckNames::Plan(paths);
    {
        Progress progress(targets.size());
        progress.Step(0);
        const QuarvelCheckPool pool(
            m_nJobs, [this](const QuarvelCheckTarget& target) { return Check(target); },
            [this](const std::vector<QuarvelCheckTarget>& all) { ReadDefinitions(all); });
        // A reader at a terminal sees each file's lines as they come; a file or a pipe gets
        // them in whole buffers.
        const bool flushEach = progress.Shown() || isatty(STDOUT_FILENO) == 1;
        pool.Run(targets, [&](std::size_t index, std::vector<QuarvelCheckFileResult>&& results) {
            progress.Clear();
            for (const QuarvelCheckFileResult& result : results) {
                report.Print(result);
            }
            if (flushEach) {
                std::cout << std::flush;
            }
            progress.Step(index + 1);
        });
    }
    return report.Finish();
}
