/*
 * Turns the words of a command line into options, checking them against one table of commands that
 * gives each its argument counts and whether it takes JSON. Parsing runs in two stages: a loop
 * stores each word as option, command or argument, then checks that need the whole line decide
 * whether the combination is allowed. The same table feeds the suggestion for a mistyped word,
 * which is picked by edit distance. The path filter expects options that parsing has accepted,
 * since it goes by the command name alone.
 */
#include "QuarvelCheckCommandLine.h"

#include <algorithm>

namespace {

// The pointer goes into the static table, so it stays valid until the program ends. An empty name
// matches no entry and gives null, which the parser relies on for a line without a command.
const QuarvelCheckCommand* FindCommand(const std::string& name) {
    const auto& commands = QuarvelCheckCommands();
    const auto found = std::find_if(commands.begin(), commands.end(),
                                    [&](const QuarvelCheckCommand& c) { return name == c.szName; });
    return found == commands.end() ? nullptr : &*found;
}

// A job count from 1 to kQuarvelCheckMaxJobs, digits only; 0 for anything else.
std::size_t JobCount(const std::string& text) {
    // At most three digits reach std::stoul, so it cannot throw for bad or oversized text. "256"
    // passes, "257" and "1000" give 0, and so does "000".
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    const std::size_t count = std::stoul(text);
    return count <= kQuarvelCheckMaxJobs ? count : 0;
}

// Letters to insert, delete, replace or swap to turn one word into the other.
std::size_t Distance(const std::string& a, const std::string& b) {
    // d[i][j] holds the distance between the first i letters of a and the first j of b; the extra
    // row and column stand for the empty prefix.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Two neighbouring letters swapped cost 1 instead of 2: for "wirte" and "write",
            // d[3][3] becomes d[1][1] + 1 = 1. The tests on i and j keep the indexes minus 2 in
            // range.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

std::string SuggestQuarvelCheckCommand(const std::string& word) {
    // Paths are never commands; a long word is no typing slip.
    if (word.find_first_of("/.") != std::string::npos || word.size() > 16) {
        return {};
    }
    // The exact name stands where a PATH does only when meant as one (after "--").
    if (FindCommand(word) != nullptr) {
        return {};
    }
    std::string best;
    // Starting at 3 lets only distances of 1 or 2 win. The strict comparison below keeps the
    // earlier table entry on a tie: "detail3" is 1 from both "detail" and "detail2" and gives
    // "detail".
    std::size_t bestDistance = 3;
    for (const QuarvelCheckCommand& command : QuarvelCheckCommands()) {
        const std::size_t distance = Distance(word, command.szName);
        if (distance < bestDistance) {
            best = command.szName;
            bestDistance = distance;
        }
    }
    return best;
}

const std::vector<QuarvelCheckCommand>& QuarvelCheckCommands() {
    static const std::vector<QuarvelCheckCommand> kCommands = {
        {"detail", 2, 2, true},
        {"detail2", 2, 2, true},
        {"appended", 2, 2, true},
        {"xbrl", 2, 2, true},
        {"write", 1, 1, true},
        {"forms", 0, 0, true},
        // The changes are a list for people: JSON would mix with it.
        {"fix", 1, 2, false},
        // Problems of a layout are a list for people, one per line.
        {"define", 1, 2, false},
    };
    return kCommands;
}

bool ParseQuarvelCheckCommandLine(const std::vector<std::string>& arguments,
                                  QuarvelCheckOptions& options) {
    bool wordsOnly = false;  // after "--"
    bool commandRead = false;
    bool jobsGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" is an ordinary argument, and so is a second "--", because nothing counts as
        // an option after the first.
        const bool option = !wordsOnly && argument.size() > 1 && argument[0] == '-';
        if (option && argument == "--") {
            wordsOnly = true;
        } else if (option && argument == "--json") {
            options.bJson = true;
        } else if (option && argument == "--allow-empty") {
            options.bAllowEmpty = true;
        } else if (option && argument == "--bundle") {
            // The next word is taken as the folder whatever it looks like, even if it starts with
            // "-"; advancing i keeps the loop from reading it again.
            if (++i >= arguments.size()) {
                return false;
            }
            options.bBundleGiven = true;
            options.strBundle = arguments[i];
        } else if (option && argument == "--forms") {
            if (++i >= arguments.size()) {
                return false;
            }
            options.bFormsGiven = true;
            options.strForms = arguments[i];
        } else if (option && argument == "--prefer-user-forms") {
            options.bPreferUserForms = true;
        } else if (option && argument.rfind("-j", 0) == 0) {
            // "-j 8" takes the number from the next word, "-j8" from the rest of this one. Only
            // the separate form advances i.
            const bool separate = argument == "-j";
            if (separate && ++i >= arguments.size()) {
                return false;
            }
            options.nJobs = JobCount(separate ? arguments[i] : argument.substr(2));
            if (options.nJobs == 0) {
                return false;
            }
            jobsGiven = true;
        } else if (option && (argument == "--help" || argument == "-h")) {
            options.bHelp = true;
        } else if (option && argument == "--version") {
            options.bVersion = true;
        } else if (option && argument == "--html") {
            // An empty name is refused because an empty strHtml later means that no page was asked
            // for.
            if (++i >= arguments.size() || arguments[i].empty()) {
                options.strError = "--html takes the name of the page to write";
                return false;
            }
            options.strHtml = arguments[i];
        } else if (option && argument == "--lang") {
            if (++i >= arguments.size() || (arguments[i] != "ja" && arguments[i] != "en")) {
                options.strError = "--lang takes ja or en";
                return false;
            }
            options.strLang = arguments[i];
        } else if (option) {
            options.strError = "unknown option " + argument;
            // Only the first plain word can be the command: in "a.csv write" both words are
            // arguments, and in "write write" the second is.
            return false;
        } else if (!commandRead && !wordsOnly && options.vecArguments.empty() &&
                   FindCommand(argument) != nullptr) {
            options.strCommand = argument;
            commandRead = true;
        } else {
            options.vecArguments.push_back(argument);
        }
    }
    // Help and version skip the checks on counts and combinations, so "--help" alone succeeds. An
    // unknown option anywhere on the line has already failed in the loop.
    if (options.bHelp || options.bVersion) {
        return true;
    }
    const std::size_t count = options.vecArguments.size();
    // These checks wait for the end of the loop because options may stand before the command, as
    // in "--allow-empty write a.csv".
    if (options.bAllowEmpty && options.strCommand != "write") {
        return false;
    }
    if (jobsGiven && !options.strCommand.empty()) {
        return false;
    }
    if (!options.strHtml.empty() && !options.strCommand.empty()) {
        options.strError = "--html goes with checking PATHs by their names";
        return false;
    }
    const QuarvelCheckCommand* command = FindCommand(options.strCommand);
    // The loop stores only names found in the table, so null here normally means checking by
    // names, which needs at least one PATH.
    if (command == nullptr) {
        return options.strCommand.empty() && count > 0;
    }
    return count >= command->nMinArguments && count <= command->nMaxArguments &&
           (command->bJson || !options.bJson);
}

std::vector<std::string> QuarvelCheckPathArguments(const QuarvelCheckOptions& options) {
    const std::string& command = options.strCommand;
    // These commands take exactly two arguments, of which only the first names a path; "fix" and
    // "define" pass on both of theirs.
    const bool firstOnly =
        command == "detail" || command == "detail2" || command == "appended" || command == "xbrl";
    if (firstOnly && !options.vecArguments.empty()) {
        return {options.vecArguments.front()};
    }
    return command == "forms" ? std::vector<std::string>() : options.vecArguments;
}
