// Writing a file the checker makes (a fixed copy, a definition, a report page) without ever
// leaving half of it behind.
#pragma once

#include <string>

class QuarvelCheckFile {
public:
    enum class Existing { kKeep, kReplace };

    // Writes the bytes to a new file beside `path`, flushes it to disk and only then gives it the
    // name: an existing file is replaced (kReplace) or kept, failing with "PATH exists already"
    // (kKeep). The file gets the mode any new file of the user gets. On any failure nothing is
    // left behind and `error` says why.
    static bool Write(const std::string& path, const std::string& bytes, Existing existing,
                      std::string& error);
};
