// quarvel-check's command line, read without running anything, so that a test or a fuzzer can
// call it on any arguments.
#pragma once

#include <string>
#include <vector>

struct QuarvelCheckOptions {
    bool bJson = false;
    bool bBundleGiven = false;
    std::string strBundle;  // --bundle DIR
    std::string strCommand;
    std::vector<std::string> vecArguments;
};

// Reads the arguments that follow the program name. False for a wrong command line (or a request
// for help): an unknown option, --bundle without its folder, an unknown command or a wrong
// number of arguments for it.
bool ParseQuarvelCheckCommandLine(const std::vector<std::string>& arguments,
                                  QuarvelCheckOptions& options);
