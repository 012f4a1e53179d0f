/*
 * Turns paths into QuarvelCheckTarget records that say which command checks them, or why none
 * does. Plan looks at the disk and expands folders one level deep; Infer then decides from the
 * name, asking the library's filename splitter and its tables of form ids and versions. A target
 * starts as kUnknown, so a return before kind is set leaves it unchecked, with strReason as the
 * explanation. The set of statement folders in Plan spans the paths of one call, so a folder
 * reached twice is still one target.
 */
#include "QuarvelCheckNames.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include "CLCMacOSNative.h"
#include "DetailAccountTitle/CLCDatXMLManager.h"
#include "DetailAccountTitle/DATCaRiVr.h"

namespace fs = std::filesystem;

namespace {

// Separates the two generations in DATCaRiVr: a group whose nMask equals it is the first, a group
// with another mask the second.
constexpr uint16_t kFirstGenerationMask = 0x0100;
constexpr const char* kStatementsId = "HOT010";
constexpr const char* kStatementsVersion = "3.0";

// Table slots with a null szReportId match nothing; the test comes first because a std::string
// cannot be compared with a null pointer.
bool Listed(const DATReportVersion& pair, const std::string& reportId, const std::string& version) {
    return pair.szReportId != nullptr && reportId == pair.szReportId && version == pair.szVersion;
}

// The breakdown-statement generation of a pair: 1 first, 2 second, 0 not listed.
int BreakdownGeneration(const std::string& reportId, const std::string& version) {
    for (const DATCaRiVrGroup& group : DATCaRiVr) {
        for (const DATReportVersion& pair : group.pairs) {
            if (Listed(pair, reportId, version)) {
                return group.nMask == kFirstGenerationMask ? 1 : 2;
            }
        }
    }
    return 0;
}

bool ListedReturnSchedule(const std::string& reportId, const std::string& version) {
    return std::any_of(
        std::begin(DATCaRiVrBEP), std::end(DATCaRiVrBEP),
        [&](const DATReportVersion& pair) { return Listed(pair, reportId, version); });
}

// Ignores the version, so that Infer can tell an unaccepted version of a known form from an
// unknown form.
bool KnownReportId(const std::string& reportId) {
    for (const DATCaRiVrGroup& group : DATCaRiVr) {
        for (const DATReportVersion& pair : group.pairs) {
            if (pair.szReportId != nullptr && reportId == pair.szReportId) {
                return true;
            }
        }
    }
    return std::any_of(std::begin(DATCaRiVrBEP), std::end(DATCaRiVrBEP),
                       [&](const DATReportVersion& pair) {
                           return pair.szReportId != nullptr && reportId == pair.szReportId;
                       });
}

// The cast matters for names with bytes above 127: std::tolower is undefined for negative char
// values.
bool IsCsvName(const std::string& name) {
    const std::string extension = CLCMacOSNative::getPathExtension(name);
    return extension.size() == 3 && std::tolower(static_cast<unsigned char>(extension[0])) == 'c' &&
           std::tolower(static_cast<unsigned char>(extension[1])) == 's' &&
           std::tolower(static_cast<unsigned char>(extension[2])) == 'v';
}

bool IsFolder(const std::string& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// Here the extension keeps its dot, unlike in the string overload above.
bool IsCsvName(const fs::path& path) {
    std::string extension = path.extension().string();
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension == ".csv";
}

// kind stays kUnknown, so no command applies; bListedOnly sets the target apart from a file with a
// wrong name.
QuarvelCheckTarget ListedOnly(const std::string& path, const char* reason) {
    QuarvelCheckTarget target;
    target.strPath = path;
    target.strReason = reason;
    target.bListedOnly = true;
    return target;
}

}  // namespace

std::string QuarvelCheckTarget::Command() const {
    switch (kind) {
        case Kind::kBreakdown:
            return "detail2";
        case Kind::kReturnSchedule:
            return "appended";
        case Kind::kStatements:
            return "xbrl";
        case Kind::kFirstGeneration:
            return "detail";
        case Kind::kUnknown:
            break;
    }
    return {};
}

QuarvelCheckTarget QuarvelCheckNames::Infer(const std::string& path) {
    QuarvelCheckTarget target;
    target.strPath = path;
    const std::string name = fs::path(path).filename().string();
    // The folder check examines every file whose name starts so, whatever it ends with, and
    // reports a wrong ending itself.
    const std::string statementsPrefix = std::string(kStatementsId) + "_" + kStatementsVersion;
    // A starts-with test: data/HOT010_3.0_a.csv becomes a target for the folder data, and a bare
    // file name, which has no parent, one for ".".
    if (name.rfind(statementsPrefix, 0) == 0) {
        target.kind = QuarvelCheckTarget::Kind::kStatements;
        target.strReportId = kStatementsId;
        target.strVersion = kStatementsVersion;
        target.strPath = fs::path(path).parent_path().string();
        if (target.strPath.empty()) {
            target.strPath = ".";
        }
        return target;
    }
    // The library's own reading of the name gives the form id and version; the free text after
    // them may hold anything the library accepts, line breaks included.
    std::string stem;
    std::string minor;
    const std::size_t underscore = name.find('_');
    // underscore is a position in name but is used to cut stem, so it must lie inside stem;
    // otherwise substr below could throw.
    if (!IsCsvName(name) || !CLCDatXMLManager::SplitCsvFilename(name, stem, minor) ||
        underscore == std::string::npos || underscore >= stem.size()) {
        target.strReason =
            "the name fits no form (form id, \"_\", version, optional \"_\" and text, \".csv\": "
            "HOI020_4.0.csv)";
        return target;
    }
    // For HOI020_4.0.csv, a stem of HOI020_4 and a minor of 0 give the id HOI020 and the version
    // 4.0.
    target.strReportId = stem.substr(0, underscore);
    target.strVersion = stem.substr(underscore + 1) + "." + minor;
    const std::string& id = target.strReportId;
    const std::string& version = target.strVersion;
    switch (BreakdownGeneration(id, version)) {
        case 1:
            target.kind = QuarvelCheckTarget::Kind::kFirstGeneration;
            target.strReason =
                "a first-generation breakdown statement: check it with "
                "\"quarvel-check detail " +
                path + " " + version + "\"";
            return target;
        case 2:
            target.kind = QuarvelCheckTarget::Kind::kBreakdown;
            return target;
        default:
            break;
    }
    if (ListedReturnSchedule(id, version)) {
        target.kind = QuarvelCheckTarget::Kind::kReturnSchedule;
        return target;
    }
    // kStatementsId is tested by itself so that another version of the statements form gets the
    // version message even if the tables do not list the form.
    target.strReason = KnownReportId(id) || id == kStatementsId
                           ? "version " + version + " of " + id +
                                 " is not accepted (\"quarvel-check forms\" lists the versions)"
                           : "the form id " + id + " is not one the checker knows";
    return target;
}

std::vector<QuarvelCheckTarget> QuarvelCheckNames::Plan(const std::vector<std::string>& paths) {
    std::vector<QuarvelCheckTarget> targets;
    std::set<std::string> statementFolders;
    const auto add = [&](QuarvelCheckTarget target) {
        if (target.kind == QuarvelCheckTarget::Kind::kStatements) {
            // One folder check covers every statement file in it.
            const std::string folder = fs::path(target.strPath).lexically_normal().string();
            // The first statement file places the target and later ones are dropped. Normalising
            // makes a/./b and a/b one key, by text alone: a link or an absolute path to the same
            // folder counts as another.
            if (!statementFolders.insert(folder).second) {
                return;
            }
        }
        targets.push_back(std::move(target));
    };
    for (const std::string& path : paths) {
        std::error_code error;
        if (!fs::exists(path, error)) {
            QuarvelCheckTarget missing;
            missing.strPath = path;
            missing.strReason = "no such file or folder";
            targets.push_back(std::move(missing));
            continue;
        }
        if (!IsFolder(path)) {
            add(Infer(path));
            continue;
        }
        std::vector<std::string> files;
        std::vector<std::string> listedOnly;
        std::vector<std::string> folders;
        // If the folder cannot be opened, the range is empty and error is set, which is tested
        // after the loop.
        for (const fs::directory_entry& entry : fs::directory_iterator(path, error)) {
            std::error_code typeError;
            // Hidden files (a folder's own settings, editors' and the fixer's temporary files)
            // are no one's statements.
            const bool hidden = entry.path().filename().string().rfind('.', 0) == 0;
            if (hidden) {
                continue;
            }
            // An entry that is neither a regular file nor a folder, or whose type cannot be read,
            // goes into no list.
            if (entry.is_regular_file(typeError)) {
                (IsCsvName(entry.path()) ? files : listedOnly).push_back(entry.path().string());
            } else if (entry.is_directory(typeError)) {
                folders.push_back(entry.path().string());
            }
        }
        if (error) {
            QuarvelCheckTarget unreadable;
            unreadable.strPath = path;
            unreadable.strReason = "the folder cannot be read: " + error.message();
            targets.push_back(std::move(unreadable));
            continue;
        }
        // Directory order is unspecified; sorting makes the order of targets the same from run to
        // run.
        std::sort(files.begin(), files.end());
        for (const std::string& file : files) {
            add(Infer(file));
        }
        std::sort(listedOnly.begin(), listedOnly.end());
        std::sort(folders.begin(), folders.end());
        for (const std::string& file : listedOnly) {
            targets.push_back(ListedOnly(file, "not a CSV file"));
        }
        for (const std::string& folder : folders) {
            targets.push_back(ListedOnly(folder, "a sub-folder: not walked into"));
        }
    }
    return targets;
}
