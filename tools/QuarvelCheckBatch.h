// quarvel-check PATH...: checks files and folders by what their names say, one report per file
// and a summary.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QuarvelCheckDefinition.h"

#include "QuarvelCheckNames.h"
#include "QuarvelCheckReport.h"

class QuarvelCheckBatch {
public:
    // jobs: the files checked at once, each in a worker process (see QuarvelCheckPool); 1 checks
    // them one after the other in this process, 0 as many at once as there are cores.
    explicit QuarvelCheckBatch(std::string bundlePath, std::size_t jobs = 1)
        : m_strBundlePath(std::move(bundlePath)), m_nJobs(jobs) {}

    // Checks every target of the paths, printing in the targets' order as results come in.
    // Returns the exit status: 0 only when every file conforms.
    int Run(const std::vector<std::string>& paths, QuarvelCheckReport& report);

    // The results of one target: one for a single file, one per statement file for a folder of
    // financial statements, one "skipped" for a name that fits no form.
    std::vector<QuarvelCheckFileResult> Check(const QuarvelCheckTarget& target) const;

private:
    QuarvelCheckFileResult CheckFile(const QuarvelCheckTarget& target) const;
    std::vector<QuarvelCheckFileResult> CheckStatements(const QuarvelCheckTarget& target) const;
    // Reads the definition of every form among the targets (before workers are forked).
    void ReadDefinitions(const std::vector<QuarvelCheckTarget>& targets) const;
    // The definition of a form, read once per process; null when it cannot be read.
    std::shared_ptr<const QuarvelCheckDefinition> Definition(const std::string& reportId,
                                                             const std::string& version) const;
    // The columns of a statement line, read once per process; 0 when unknown.
    std::size_t StatementColumns() const;

    std::string m_strBundlePath;
    std::size_t m_nJobs;
    // What the pass over every line of each file needs, kept across the files of a run.
    mutable std::optional<std::size_t> m_nStatementColumns;
};
