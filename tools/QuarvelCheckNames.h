// quarvel-check: which check a file name asks for. Names follow the filing service's rule: form
// id, "_", version, optionally "_" and free text, ".csv" (HOI020_4.0_受取手形.csv).
#pragma once

#include <string>
#include <vector>

struct QuarvelCheckTarget {
    enum class Kind {
        kBreakdown,        // second-generation breakdown statement: detail2
        kReturnSchedule,   // corporation tax return schedule: appended
        kStatements,       // a folder of financial statements: xbrl
        kFirstGeneration,  // first-generation breakdown statement: only the explicit command
        kUnknown,          // fits no form
    };
    Kind kind = Kind::kUnknown;
    std::string strPath;  // the file, or for kStatements the folder
    std::string strReportId;
    std::string strVersion;
    std::string strReason;  // for kFirstGeneration and kUnknown: why it is not checked
    // Found in a folder, no CSV file (or a sub-folder): listed, but no fault of the run.
    bool bListedOnly = false;

    bool Checked() const { return kind != Kind::kFirstGeneration && kind != Kind::kUnknown; }
    // "detail2", "appended", "xbrl", or "detail" for a first-generation name.
    std::string Command() const;
};

class QuarvelCheckNames {
public:
    // The check that the name of `path` (its last component) asks for.
    static QuarvelCheckTarget Infer(const std::string& path);

    // The targets of command-line paths: a file is itself; a folder gives its files in name
    // order (its sub-folders and its files that are no CSV are listed only, its hidden files
    // not at all). Financial statements become one target per
    // folder. A path that does not exist gives a target of kind kUnknown.
    static std::vector<QuarvelCheckTarget> Plan(const std::vector<std::string>& paths);
};
