/*
 * Sorts the command line into three outcomes: a fix run, a batch check of the given paths, or
 * nullopt for the caller to deal with. Options may stand anywhere among the words, and the first
 * remaining word decides. The bundle path is settled once and handed to QuarvelCheckFixer or
 * QuarvelCheckBatch, whose result becomes the exit status.
 */
#include "QuarvelCheckModes.h"

#include <cstdlib>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "CLCLoadResource.h"
#include "QuarvelCheckBatch.h"
#include "QuarvelCheckFixer.h"

namespace {

constexpr int kExitUsage = 2;

bool IsCommand(const std::string& word) {
    static const std::set<std::string> kCommands = {"detail", "detail2", "appended",
                                                    "write",  "xbrl",    "forms"};
    return kCommands.count(word) != 0;
}

}  // namespace

std::optional<int> QuarvelCheckModes::Run(int argc, char** argv) {
    bool json = false;
    std::string bundle;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--json") {
            json = true;
        } else if (argument == "--bundle" && i + 1 < argc) {
            bundle = argv[++i];
        } else if (argument.size() > 1 && argument[0] == '-') {
            // A --bundle that comes last has no value to take and ends here too; a lone "-" counts
            // as a word.
            return std::nullopt;  // --help and wrong options: the usage text
        } else {
            words.push_back(argument);
        }
    }
    // A file that is itself called forms has to be given as ./forms.
    if (words.empty() || IsCommand(words.front())) {
        return std::nullopt;
    }
    if (!bundle.empty()) {
        setenv("QUARVEL_BUNDLE_PATH", bundle.c_str(), 1);
    }
    const std::string bundlePath = CLCLoadResource().getBundlePath();
    if (words.front() == "fix") {
        // The changes are a list for people: JSON would mix with it.
        if (words.size() < 2 || words.size() > 3 || json) {
            std::cerr << "usage: quarvel-check [--bundle DIR] fix IN [OUT]\n";
            return kExitUsage;
        }
        return QuarvelCheckFixer(bundlePath)
            .Run(words[1], words.size() == 3 ? words[2] : "", std::cout, false);
    }
    return QuarvelCheckBatch(bundlePath).Run(words, json);
}
