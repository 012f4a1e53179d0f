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
    const std::size_t count = options.vecArguments.size();
    const std::string& command = options.strCommand;
    const bool fits = (count == 2 && (command == "detail" || command == "detail2" ||
                                      command == "appended" || command == "xbrl")) ||
                      (count == 1 && command == "write") || (count == 0 && command == "forms");
    if (!fits) {
        std::abort();
    }
    return 0;
}
