/*
 * Collects the form definitions a user keeps in a folder, tests them, and builds a temporary
 * bundle in which they stand beside the shipped ones. Scan splits the file names into report id
 * and version, reads the bytes and passes them to Check, which walks the XML with the library's
 * parser. The resulting records carry either the checked bytes or a problem text. Assemble links
 * the shipped entries first and then writes the usable definitions over them; its folder lasts as
 * long as the overlay object.
 */
#include "QuarvelCheckUserForms.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

#include "CLCDOMParser.h"
#include "CLCPublicFunction.h"
#include "DetailAccountTitle/CLCDatXMLDefineNode.h"
#include "QuarvelCheckDefinition.h"
#include "QuarvelCheckFile.h"
#include "QuarvelCheckForms.h"
#include "QuarvelCheckParserUse.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolders[] = {"AccountTitle", "AppendedTable"};
constexpr const char* kSuffix = "_vld.xml";

// The lines of the text's <report> and <item> start tags, in document order (comments skipped),
// so that the n-th element the reader visits can be named by its line.
std::vector<std::size_t> ElementLines(const std::string& text) {
    std::vector<std::size_t> lines;
    std::size_t line = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
        } else if (text.compare(i, 4, "<!--") == 0) {
            const std::size_t end = text.find("-->", i + 4);
            const std::size_t stop = end == std::string::npos ? text.size() : end + 3;
            // Newlines inside the comment still count. The loop stops one character before stop
            // because the outer ++i makes the last step; otherwise a tag directly after the
            // comment would be missed. An unclosed comment runs to the end of the text.
            for (; i < stop - 1; ++i) {
                line += text[i] == '\n' ? 1 : 0;
            }
        } else if (text[i] == '<') {
            for (const char* name : {"report", "item"}) {
                const std::size_t length = std::strlen(name);
                // The next character must end the name, so that a longer name such as items is not
                // counted as item.
                const char after = i + 1 + length < text.size() ? text[i + 1 + length] : '\0';
                if (text.compare(i + 1, length, name) == 0 &&
                    (after == ' ' || after == '\t' || after == '\n' || after == '\r' ||
                     after == '>' || after == '/')) {
                    lines.push_back(line);
                }
            }
        }
    }
    return lines;
}

bool IsNumber(const std::string& text) {
    return CLCPublicFunction::ParseDecimal(text, 0, INT32_MAX).has_value();
}

bool ReadSmallFile(const fs::path& path, std::string& bytes, std::string& problem) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        problem = "cannot be read";
        return false;
    }
    if (size > QuarvelCheckUserForms::kMaxDefinitionBytes) {
        problem = "is larger than 1 MiB, the most a definition may be";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The size is tested again because the file may have grown between the size query and the
    // read.
    if (in.bad() || bytes.size() > QuarvelCheckUserForms::kMaxDefinitionBytes) {
        problem = "cannot be read";
        return false;
    }
    return true;
}

// Cuts at the first underscore, so a version may hold further ones: "HOB645_3.0_vld.xml" has its
// suffix at 10, the stem "HOB645_3.0", and gives "HOB645" and "3.0".
bool SplitName(const std::string& name, std::string& reportId, std::string& version) {
    const std::size_t suffix = name.size() - std::strlen(kSuffix);
    // For a name shorter than the suffix the subtraction above wraps around, so the length test
    // must come before suffix is used as a position.
    if (name.size() <= std::strlen(kSuffix) || name.compare(suffix, std::string::npos, kSuffix)) {
        return false;
    }
    const std::string stem = name.substr(0, suffix);
    const std::size_t underscore = stem.find('_');
    if (underscore == std::string::npos) {
        return false;
    }
    reportId = stem.substr(0, underscore);
    version = stem.substr(underscore + 1);
    return !reportId.empty() && !version.empty();
}

}  // namespace

// Only absolute paths count: a relative XDG_DATA_HOME is passed over and HOME is tried. With an
// empty result Scan finds nothing.
std::string QuarvelCheckUserForms::DefaultFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') {
        return (fs::path(data) / "quarvel" / "forms").string();
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return (fs::path(home) / ".local" / "share" / "quarvel" / "forms").string();
    }
    return {};
}

// Returns the problem as a phrase without its line, which goes out through line instead (0 when
// unknown). The first fault found ends the check.
std::string QuarvelCheckUserForms::Check(const std::string& bytes, const std::string& reportId,
                                         const std::string& version, std::size_t& line) {
    line = 0;
    // Parse is given a C string below, which would end at the NUL and leave the rest unchecked.
    if (bytes.find('\0') != std::string::npos) {
        return "holds a NUL byte";
    }
    QuarvelCheckParserUse use;
    CLCDOMParser& parser = use.Get();
    if (!use.Started()) {
        return "the XML parser cannot start";
    }
    // Parsed from the bytes read, which are the bytes a check then uses; external entities are
    // refused in text parsed from memory.
    if (!parser.Parse(bytes.c_str(), "definition", "UTF-8")) {
        line = parser.GetErrorLine();
        return "is not well-formed XML, or nests deeper than " +
               std::to_string(CLCDOMParser::kMaxNestingDepth) + " elements";
    }
    if (parser.MoveRoot() != 0 || parser.GetNodeName() != "definition") {
        line = 1;
        return "the root element is not <definition>";
    }
    const std::vector<std::size_t> lines = ElementLines(bytes);
    std::size_t element = 0;
    // element is the index of the next start tag in lines, so it must rise once for each report
    // and item visited. Past the end of the list the line is 0, unknown.
    const auto lineOf = [&]() { return element < lines.size() ? lines[element] : 0; };
    bool reports = false;
    // In these do-while loops continue jumps to the condition, so a node of another name is passed
    // over and the walk still moves to the next sibling.
    if (parser.MoveFirstChild() == 0) {
        do {
            if (parser.GetNodeName() != "report") {
                continue;
            }
            line = lineOf();
            ++element;
            if (parser.GetAttribute("reportId") != reportId ||
                parser.GetAttribute("reportVR") != version) {
                return "the report is not for " + reportId + " version " + version +
                       " (reportId, reportVR)";
            }
            if (parser.GetAttribute("id").empty()) {
                return "the report has no id (its format kind)";
            }
            for (const char* name :
                 {"columnNum", "columnNumEx", "maxOccurs", "maxOccursPerTag", "bracketed"}) {
                // The value is cut at single spaces: "3 12" gives "3" with end 1, then "12" with
                // end 4, and start 5 ends the loop. An empty value is still tested once, as an
                // empty piece.
                std::string value = parser.GetAttribute(name);
                // columnNumEx lists numbers
                for (std::size_t start = 0; start <= value.size();) {
                    std::size_t end = value.find(' ', start);
                    end = end == std::string::npos ? value.size() : end;
                    if (!IsNumber(value.substr(start, end - start))) {
                        return std::string("the report's ") + name + " \"" + value +
                               "\" is not a number from 0 to 2147483647";
                    }
                    start = end + 1;
                }
            }
            reports = true;
            if (parser.MoveFirstChild() != 0) {
                continue;
            }
            do {
                if (parser.GetNodeName() != "item") {
                    continue;
                }
                line = lineOf();
                ++element;
                // The built node is tested and dropped; what counts is that the library can make
                // one from the element the parser stands on.
                if (!CLCDatXMLDefineNode::CreateNode(&parser)) {
                    return "the library cannot build the item \"" + parser.GetAttribute("id") +
                           "\" (its type, column or one of its checks is wrong)";
                }
            } while (parser.MoveNextSibling() == 0);
            // Back up from the items to their report, so that the outer loop goes on with reports.
            // A report without children never went down and skips this.
            parser.MoveParent();
        } while (parser.MoveNextSibling() == 0);
    }
    if (!reports) {
        line = 1;
        return "holds no report";
    }
    line = 0;
    return {};
}

std::vector<QuarvelCheckUserForm> QuarvelCheckUserForms::Scan(const std::string& folder,
                                                              const std::string& shippedBundle) {
    std::vector<QuarvelCheckUserForm> forms;
    if (folder.empty()) {
        return forms;
    }
    std::set<std::pair<std::string, std::string>> accepted;
    for (const QuarvelCheckForm& form : ListQuarvelForms("")) {
        accepted.emplace(form.strReportId, form.strVersion);
    }
    for (const char* sub : kFolders) {
        std::error_code ec;
        // A missing folder sets ec, so the loop below does not run and the scan goes on. The set
        // orders the names, which a directory iterator gives in no fixed order.
        fs::directory_iterator files(fs::path(folder) / sub, ec);
        std::set<fs::path> sorted;
        // (one name more than are read, to tell that some were left out)
        for (; !ec && files != fs::directory_iterator() && sorted.size() <= kMaxDefinitions;
             files.increment(ec)) {
            if (files->path().filename().string().ends_with(kSuffix)) {
                sorted.insert(files->path());
            }
        }
        for (const fs::path& path : sorted) {
            // The limit covers both folders together: after 600 definitions in the first, the
            // 401st of the second ends the scan. The list then has 1001 records, the last one
            // holding only the notice.
            if (forms.size() >= kMaxDefinitions) {
                QuarvelCheckUserForm rest;
                rest.strPath = folder;
                rest.strProblem = folder + ":0: holds more than " +
                                  std::to_string(kMaxDefinitions) +
                                  " definitions; the others are not read";
                forms.push_back(std::move(rest));
                return forms;
            }
            QuarvelCheckUserForm form;
            form.strPath = path.string();
            form.strInBundle = std::string(sub) + "/" + path.filename().string();
            const bool named =
                SplitName(path.filename().string(), form.strReportId, form.strVersion);
            const bool breakdown = form.strReportId.rfind("HOI", 0) == 0;
            std::size_t line = 0;
            std::string problem;
            // A file is read only when its name and folder fit. ReadSmallFile fills problem when
            // it fails; otherwise Check's answer replaces it.
            if (!named || !accepted.count({form.strReportId, form.strVersion})) {
                problem =
                    "the name is not <report id>_<version>_vld.xml of a report version "
                    "the library accepts";
            } else if (breakdown != (std::string(sub) == "AccountTitle")) {
                problem =
                    std::string("belongs in ") + (breakdown ? "AccountTitle" : "AppendedTable");
            } else if (ReadSmallFile(path, form.strBytes, problem)) {
                problem = Check(form.strBytes, form.strReportId, form.strVersion, line);
            }
            if (!problem.empty()) {
                form.strProblem = form.strPath + ":" + std::to_string(line) + ": " + problem;
                form.strBytes.clear();
            }
            // This is worked out for broken definitions as well, so users of the list must test
            // strProblem first.
            form.bShadowsShipped =
                !shippedBundle.empty() &&
                fs::is_regular_file(fs::path(shippedBundle) / form.strInBundle, ec);
            forms.push_back(std::move(form));
        }
    }
    return forms;
}

bool QuarvelCheckUserForms::WriteFile(const std::string& path, const std::string& bytes,
                                      std::string& error) {
    std::error_code ec;
    const fs::path folder = fs::path(path).parent_path();
    if (!folder.empty()) {
        fs::create_directories(folder, ec);
    }
    return QuarvelCheckFile::Write(path, bytes, QuarvelCheckFile::Existing::kReplace, error);
}

QuarvelCheckOverlay::~QuarvelCheckOverlay() {
    if (!m_strPath.empty()) {
        std::error_code ec;
        fs::remove_all(m_strPath, ec);  // removes the links, never what they name
    }
}

bool QuarvelCheckOverlay::Assemble(const std::string& shippedBundle,
                                   const std::vector<QuarvelCheckUserForm>& forms, bool preferUser,
                                   std::string& error) {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder =
        (fs::path(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") / "quarvel-forms.XXXXXX")
            .string();
    // mkdtemp writes the real name into folder's own buffer. m_strPath is set right after it, so
    // that the destructor also removes a folder that a later failure leaves half filled.
    if (::mkdtemp(folder.data()) == nullptr) {
        error = "cannot make a folder for the bundle: " + std::string(std::strerror(errno));
        return false;
    }
    m_strPath = folder;
    std::error_code ec;
    const fs::path root(folder);
    // A relative link target would be looked up from the temporary folder, not from the current
    // one.
    const fs::path shipped = shippedBundle.empty() ? fs::path() : fs::absolute(shippedBundle, ec);
    const auto link = [&](const fs::path& from, const fs::path& to) {
        fs::create_symlink(from, to, ec);
        return !ec;
    };
    // These two are real folders, not links: writing a definition through a linked folder would
    // change the shipped bundle. They also exist when no shipped bundle is given.
    for (const char* sub : kFolders) {
        fs::create_directory(root / sub, ec);
        if (ec) {
            error = "cannot make " + (root / sub).string() + ": " + ec.message();
            return false;
        }
    }
    if (!shipped.empty()) {
        for (fs::directory_iterator entry(shipped, ec); !ec && entry != fs::directory_iterator();
             entry.increment(ec)) {
            const std::string name = entry->path().filename().string();
            const bool definitions = name == kFolders[0] || name == kFolders[1];
            if (!definitions && !link(entry->path(), root / name)) {
                error = "cannot link " + entry->path().string() + ": " + ec.message();
                return false;
            }
            if (!definitions) {
                continue;
            }
            // inner keeps the state of this walk apart from ec, which link sets.
            std::error_code inner;
            for (fs::directory_iterator file(entry->path(), inner);
                 !inner && file != fs::directory_iterator(); file.increment(inner)) {
                if (!link(file->path(), root / name / file->path().filename())) {
                    error = "cannot link " + file->path().string() + ": " + ec.message();
                    return false;
                }
            }
        }
    }
    for (const QuarvelCheckUserForm& form : forms) {
        // UseUserForms and ListForms in quarvel-check.cpp apply the same rule, and the three must
        // stay in step.
        if (!form.strProblem.empty() || (form.bShadowsShipped && !preferUser)) {
            continue;
        }
        const fs::path target = root / form.strInBundle;
        // The link has to go before the file is opened: opening it would follow the link and
        // overwrite the shipped definition.
        fs::remove(target, ec);
        // A copy of the checked bytes: the file in the user folder may change meanwhile.
        std::ofstream out(target, std::ios::binary);
        out << form.strBytes;
        // Closing flushes the buffer, so that a failed write shows in the test below.
        out.close();
        if (!out) {
            error = "cannot write " + target.string();
            return false;
        }
    }
    return true;
}
