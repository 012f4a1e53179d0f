#include "QuarvelCheckCommandLine.h"

bool ParseQuarvelCheckCommandLine(const std::vector<std::string>& arguments,
                                  QuarvelCheckOptions& options) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--json") {
            options.bJson = true;
        } else if (argument == "--bundle") {
            if (++i >= arguments.size()) {
                return false;
            }
            options.bBundleGiven = true;
            options.strBundle = arguments[i];
        } else if (argument == "--help" || argument == "-h") {
            return false;
        } else if (argument.size() > 1 && argument[0] == '-') {
            return false;
        } else if (options.strCommand.empty()) {
            options.strCommand = argument;
        } else {
            options.vecArguments.push_back(argument);
        }
    }
    const std::size_t count = options.vecArguments.size();
    const std::string& command = options.strCommand;
    if (command == "detail" || command == "detail2" || command == "appended" || command == "xbrl") {
        return count == 2;
    }
    if (command == "forms") {
        return count == 0;
    }
    return command == "write" && count == 1;
}
