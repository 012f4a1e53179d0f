// quarvel-check: the forms of the command line that need no knowledge of the library's entry
// points - "quarvel-check PATH..." (the check follows from the names) and "quarvel-check fix".
#pragma once

#include <optional>

class QuarvelCheckModes {
public:
    // Runs the command line when it is one of these forms and returns the exit status; nullopt
    // when it names one of the other commands (or none), which the caller handles.
    static std::optional<int> Run(int argc, char** argv);
};
