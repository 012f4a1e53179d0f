// Fuzzes quarvel-check's reading of its command line: the input is split at NUL bytes into the
// arguments that follow the program name. What a read command line holds must fit its command.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "QuarvelCheckCommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments;
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\0') {
            arguments.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    arguments.push_back(current);

    QuarvelCheckOptions options;
    if (!ParseQuarvelCheckCommandLine(arguments, options)) {
        return 0;
    }
    // A request for the usage text or the version runs nothing.
    if (options.bHelp || options.bVersion) {
        return 0;
    }
    // A read command line is a known command with a fitting number of arguments, or PATHs.
    const std::size_t count = options.vecArguments.size();
    bool fits = options.strCommand.empty() && count > 0;
    for (const QuarvelCheckCommand& command : QuarvelCheckCommands()) {
        fits = fits || (options.strCommand == command.szName && count >= command.nMinArguments &&
                        count <= command.nMaxArguments && (command.bJson || !options.bJson));
    }
    fits = fits && (!options.bAllowEmpty || options.strCommand == "write");
    if (!fits) {
        std::abort();
    }
    return 0;
}
