// quarvel-check's command line, read without running anything, so that a test or a fuzzer can
// call it on any arguments. This is the one place that reads it, for every command and for
// checking files by their names.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct QuarvelCheckOptions {
    bool bJson = false;
    bool bBundleGiven = false;
    std::string strBundle;     // --bundle DIR
    bool bAllowEmpty = false;  // --allow-empty: write may write an empty text
    bool bFormsGiven = false;
    std::string strForms;           // --forms DIR: the folder of the user's own definitions
    bool bPreferUserForms = false;  // --prefer-user-forms: they replace shipped ones
    std::size_t nJobs = 0;     // -j N: files checked at once by names; 0 for one per core
    // A command of QuarvelCheckCommands(), or empty for checking PATHs by their names.
    std::string strCommand;
    std::vector<std::string> vecArguments;
    bool bHelp = false;     // --help, -h: the usage text on standard output
    bool bVersion = false;  // --version
    std::string strLang;    // --lang ja|en; empty: by LANG
    std::string strHtml;    // --html REPORT.html: checking by names also writes this page
    std::string strError;   // what is wrong with the command line, when ParseQuarvelCheck… fails
};

// The most files checked at once (-j).
constexpr std::size_t kQuarvelCheckMaxJobs = 256;

// A command and how many arguments it takes.
struct QuarvelCheckCommand {
    const char* szName;
    std::size_t nMinArguments;
    std::size_t nMaxArguments;
    bool bJson;  // --json is accepted
};

// Every command; checking by names (no command) is not among them.
const std::vector<QuarvelCheckCommand>& QuarvelCheckCommands();

// Reads the arguments that follow the program name. False for a wrong command line (or a request
// for help): an unknown option, --bundle or --forms without its folder, --allow-empty anywhere but
// with write, -j but with checking by names or without a number from 1 to kQuarvelCheckMaxJobs
// (-j N or -jN), no command and no PATH, a wrong number of arguments for the command, --json with
// fix. `options.strCommand` still names the command then, for its usage line. A first word named
// like a command is that command: a PATH of that name is given as ./NAME or after "--", after
// which every word is a PATH.
bool ParseQuarvelCheckCommandLine(const std::vector<std::string>& arguments,
                                  QuarvelCheckOptions& options);

// The arguments of a read command line that name files or folders (not the style versions).
std::vector<std::string> QuarvelCheckPathArguments(const QuarvelCheckOptions& options);

// The command a mistyped word most likely meant (at most two letters off), or empty.
std::string SuggestQuarvelCheckCommand(const std::string& word);
