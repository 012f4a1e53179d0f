#include "QuarvelCheckCommandLine.h"

#include <algorithm>

namespace {

const QuarvelCheckCommand* FindCommand(const std::string& name) {
    const auto& commands = QuarvelCheckCommands();
    const auto found = std::find_if(commands.begin(), commands.end(),
                                    [&](const QuarvelCheckCommand& c) { return name == c.szName; });
    return found == commands.end() ? nullptr : &*found;
}

// A job count from 1 to kQuarvelCheckMaxJobs, digits only; 0 for anything else.
std::size_t JobCount(const std::string& text) {
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    const std::size_t count = std::stoul(text);
    return count <= kQuarvelCheckMaxJobs ? count : 0;
}

}  // namespace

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
        const bool option = !wordsOnly && argument.size() > 1 && argument[0] == '-';
        if (option && argument == "--") {
            wordsOnly = true;
        } else if (option && argument == "--json") {
            options.bJson = true;
        } else if (option && argument == "--allow-empty") {
            options.bAllowEmpty = true;
        } else if (option && argument == "--bundle") {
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
            const bool separate = argument == "-j";
            if (separate && ++i >= arguments.size()) {
                return false;
            }
            options.nJobs = JobCount(separate ? arguments[i] : argument.substr(2));
            if (options.nJobs == 0) {
                return false;
            }
            jobsGiven = true;
        } else if (option) {
            return false;  // --help, -h and every unknown option: the usage text
        } else if (!commandRead && !wordsOnly && options.vecArguments.empty() &&
                   FindCommand(argument) != nullptr) {
            options.strCommand = argument;
            commandRead = true;
        } else {
            options.vecArguments.push_back(argument);
        }
    }
    const std::size_t count = options.vecArguments.size();
    if (options.bAllowEmpty && options.strCommand != "write") {
        return false;
    }
    if (jobsGiven && !options.strCommand.empty()) {
        return false;
    }
    const QuarvelCheckCommand* command = FindCommand(options.strCommand);
    if (command == nullptr) {
        return options.strCommand.empty() && count > 0;
    }
    return count >= command->nMinArguments && count <= command->nMaxArguments &&
           (command->bJson || !options.bJson);
}

std::vector<std::string> QuarvelCheckPathArguments(const QuarvelCheckOptions& options) {
    const std::string& command = options.strCommand;
    const bool firstOnly =
        command == "detail" || command == "detail2" || command == "appended" || command == "xbrl";
    if (firstOnly && !options.vecArguments.empty()) {
        return {options.vecArguments.front()};
    }
    return command == "forms" ? std::vector<std::string>() : options.vecArguments;
}
