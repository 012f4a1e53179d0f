// quarvel-check's one command-line reader: commands, checking by names, and the words that could
// be either.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QuarvelCheckCommandLine.h"

namespace {

// Runs argument lists through ParseQuarvelCheckCommandLine and compares the QuarvelCheckOptions it
// fills with the expected outcome. The tables give each row fresh options, so nothing carries over
// from one command line to the next. Parsing has to come first wherever QuarvelCheckPathArguments
// or a field of the options is looked at, because both depend on what the parse stored.
// SuggestQuarvelCheckCommand needs no options and is tried on bare words.
struct Case {
    std::vector<std::string> arguments;
    bool valid;
    // Empty when no command was recognised, which on a valid line with paths means checking by
    // names. It is filled on some refused lines too: "fix" without a file is invalid, yet still
    // yields "fix".
    std::string command;
    // Compared for valid lines only, so in a refused row this list documents nothing that the test
    // proves.
    std::vector<std::string> words;
};

// A command word counts only in first place after the options and their values: "--forms F define
// layout.csv" gives define, while "a.csv write" gives two paths and no command.
TEST(CommandLine, EachFormReadsItsCommandAndArguments) {
    const Case cases[] = {
        {{"detail2", "a.csv", "4.0"}, true, "detail2", {"a.csv", "4.0"}},
        {{"--json", "detail2", "a.csv", "4.0"}, true, "detail2", {"a.csv", "4.0"}},
        {{"a.csv", "b"}, true, "", {"a.csv", "b"}},
        {{"fix", "in.csv"}, true, "fix", {"in.csv"}},
        {{"fix", "in.csv", "out.csv"}, true, "fix", {"in.csv", "out.csv"}},
        {{"--bundle", "B", "forms"}, true, "forms", {}},
        {{"--forms", "F", "--prefer-user-forms", "a.csv"}, true, "", {"a.csv"}},
        {{"define", "layout.csv"}, true, "define", {"layout.csv"}},
        {{"--forms", "F", "define", "layout.csv", "out.xml"},
         true,
         "define",
         {"layout.csv", "out.xml"}},
        // a PATH named like a command: after "--", or as ./NAME
        {{"--", "write", "forms"}, true, "", {"write", "forms"}},
        {{"./write"}, true, "", {"./write"}},
        {{"--", "--json"}, true, "", {"--json"}},
        // a command word after the first word is a PATH
        {{"a.csv", "write"}, true, "", {"a.csv", "write"}},
        {{"write", "out.csv", "--allow-empty"}, true, "write", {"out.csv"}},
        // wrong command lines
        {{}, false, "", {}},
        {{"--json"}, false, "", {}},
        {{"fix"}, false, "fix", {}},
        {{"--json", "fix", "in.csv"}, false, "fix", {"in.csv"}},
        {{"fix", "a", "b", "c"}, false, "fix", {"a", "b", "c"}},
        {{"write"}, false, "write", {}},
        {{"write", "a", "b"}, false, "write", {"a", "b"}},
        {{"--allow-empty", "a.csv"}, false, "", {"a.csv"}},
        {{"detail2", "a.csv"}, false, "detail2", {"a.csv"}},
        {{"--bundle"}, false, "", {}},
        {{"--forms"}, false, "", {}},
        {{"define"}, false, "define", {}},
        {{"--json", "define", "layout.csv"}, false, "define", {"layout.csv"}},
        // -j: a number of jobs for checking by names only
        {{"-j", "2", "a.csv"}, true, "", {"a.csv"}},
        {{"a.csv", "-j3"}, true, "", {"a.csv"}},
        {{"-j", "0", "a.csv"}, false, "", {}},
        {{"-j", "257", "a.csv"}, false, "", {}},
        {{"-j", "x", "a.csv"}, false, "", {}},
        {{"-j2x", "a.csv"}, false, "", {}},
        {{"a.csv", "-j"}, false, "", {"a.csv"}},
        {{"-j", "2", "detail2", "a.csv", "4.0"}, false, "detail2", {"a.csv", "4.0"}},
        {{"-x", "a.csv"}, false, "", {}},
        {{"--lang", "fr", "a.csv"}, false, "", {}},
        {{"--lang"}, false, "", {}},
        // requests that run nothing, and the frame's language
        {{"--help"}, true, "", {}},
        {{"-h", "detail2"}, true, "detail2", {}},
        {{"--version"}, true, "", {}},
        {{"--lang", "ja", "a.csv"}, true, "", {"a.csv"}},
    };
    for (const Case& c : cases) {
        QuarvelCheckOptions options;
        // The row without arguments needs its own branch, since front() on an empty vector is
        // undefined.
        SCOPED_TRACE(c.arguments.empty() ? std::string() : c.arguments.front());
        std::string line;
        // The whole line goes into the failure message because many rows share their first word,
        // such as "-j".
        for (const std::string& a : c.arguments) {
            line += a + " ";
        }
        EXPECT_EQ(ParseQuarvelCheckCommandLine(c.arguments, options), c.valid) << line;
        // Checked for refused lines as well, so the command must be stored even when the parse
        // returns false.
        EXPECT_EQ(options.strCommand, c.command) << line;
        if (c.valid) {
            EXPECT_EQ(options.vecArguments, c.words) << line;
        }
    }
}

// A count of 0 means that no -j was given. The number may be separate or attached, and 256 is the
// upper end, as the table above refuses 257.
TEST(CommandLine, JobsAreOnePerCoreUnlessGiven) {
    const struct {
        std::vector<std::string> arguments;
        std::size_t jobs;
    } cases[] = {{{"a.csv"}, 0}, {{"-j", "1", "a.csv"}, 1}, {{"-j256", "a.csv"}, 256}};
    for (const auto& c : cases) {
        QuarvelCheckOptions options;
        ASSERT_TRUE(ParseQuarvelCheckCommandLine(c.arguments, options));
        EXPECT_EQ(options.nJobs, c.jobs) << c.arguments.front();
    }
}

// For detail2 and xbrl the last word is the version and is dropped, so "detail2", " a.csv", "4.0 "
// leaves " a.csv". Spaces around a path must survive, since they can belong to a file's name.
TEST(CommandLine, PathArgumentsLeaveOutTheStyleVersions) {
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> paths;
    } cases[] = {
        {{"detail2", " a.csv", "4.0 "}, {" a.csv"}},
        {{"xbrl", "dir ", "3.0"}, {"dir "}},
        {{"write", "keep.csv "}, {"keep.csv "}},
        {{"fix", "in.csv", " out.csv"}, {"in.csv", " out.csv"}},
        {{"a.csv", " b.csv"}, {"a.csv", " b.csv"}},
        {{"forms"}, {}},
    };
    for (const auto& c : cases) {
        QuarvelCheckOptions options;
        ASSERT_TRUE(ParseQuarvelCheckCommandLine(c.arguments, options));
        EXPECT_EQ(QuarvelCheckPathArguments(options), c.paths);
    }
}

}  // namespace

namespace {

TEST(CommandLine, WrongOptionNamesItselfAndASlipOfACommandGetsItsName) {
    QuarvelCheckOptions options;
    EXPECT_FALSE(ParseQuarvelCheckCommandLine({"--jsn", "a.csv"}, options));
    EXPECT_EQ(options.strError, "unknown option --jsn");
    const struct {
        const char* szWord;
        // Empty means no suggestion: the word is already a command, resembles none, or looks like
        // a path, as "a/fxi" does although "fxi" alone gives "fix".
        const char* szMeant;
    } slips[] = {{"detial2", "detail2"}, {"apended", "appended"}, {"xblr", "xbrl"}, {"fxi", "fix"},
                 {"detail2", ""},        {"HOI010", ""},          {"fix.csv", ""},  {"a/fxi", ""}};
    for (const auto& slip : slips) {
        EXPECT_EQ(SuggestQuarvelCheckCommand(slip.szWord), slip.szMeant) << slip.szWord;
    }
}

}  // namespace
