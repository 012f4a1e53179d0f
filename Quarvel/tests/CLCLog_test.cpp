/*
 * Checks the debug log from its switch to the bytes in its file. InitDebugDump reads an
 * environment variable and fills the static flag and path; OutputLog then writes records to that
 * path. Since this state is static and outlives a test, the fixture clears it before and after
 * each one and points HOME at a temporary folder.
 */
#include "CLCLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>

#include "TestTempDir.h"

namespace fs = std::filesystem;

namespace {

class SavedVariable {
public:
    explicit SavedVariable(const char* name) : m_name(name) {
        if (const char* value = std::getenv(name)) {
            // Copied at once, because a later setenv or unsetenv may invalidate the pointer getenv
            // returned.
            m_value = value;
            m_wasSet = true;
        }
    }
    ~SavedVariable() {
        if (m_wasSet) {
            ::setenv(m_name.c_str(), m_value.c_str(), 1);
        } else {
            ::unsetenv(m_name.c_str());
        }
    }

private:
    std::string m_name;
    std::string m_value;
    bool m_wasSet = false;
};

// Points HOME at a fresh folder and starts with the log off.
class DebugLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("HOME", home.str().c_str(), 1);
        ::unsetenv(CLCLog::kEnvironmentVariable);
        // InitDebugDump never switches the log off again, so without this reset an earlier test
        // could leave it on.
        CLCLog::m_bOutput = false;
        CLCLog::m_strOutputPath.clear();
    }
    void TearDown() override {
        CLCLog::m_bOutput = false;
        CLCLog::m_strOutputPath.clear();
    }

    static std::string TodaysLogName() {
        const std::time_t now = std::time(nullptr);
        char name[64];
        // The date is local time, so 5 March 2024 gives _VELL_CLCSVCONV_20240305.log.
        std::strftime(name, sizeof name, "_VELL_CLCSVCONV_%Y%m%d.log", std::localtime(&now));
        return name;
    }

    // The log with every time stamp replaced by "T".
    std::string LogWithoutTimes() const {
        // Matches the opening dashes and the trailing space too, so a date inside a message stays
        // unless it is framed the same way.
        static const std::regex stamp("--[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ");
        return std::regex_replace(ReadBytes(CLCLog::m_strOutputPath), stamp, "--T ");
    }

    // Members are built before SetUp runs, so both variables are captured before it changes them.
    SavedVariable savedHome{"HOME"};
    SavedVariable savedSwitch{CLCLog::kEnvironmentVariable};
    TestTempDir home;
};

TEST_F(DebugLogTest, StaysOffWithoutTheVariable) {
    CLCLog::InitDebugDump();
    CLCLog::OutputLog("CLCCsvConvXML", 10, "CLCCsvConvXML::CsvWrite", "message");
    EXPECT_FALSE(CLCLog::m_bOutput);
    EXPECT_TRUE(fs::is_empty(home.path()));
}

TEST_F(DebugLogTest, AnEmptyValueSwitchesItOnWithTodaysFileInHome) {
    ::setenv(CLCLog::kEnvironmentVariable, "", 1);
    CLCLog::InitDebugDump();
    EXPECT_TRUE(CLCLog::m_bOutput);
    // Being set is what counts: the empty value still yields a full path.
    EXPECT_EQ(CLCLog::m_strOutputPath, (home.path() / TodaysLogName()).string());

    // Once on, it stays on for the process even when the variable goes away.
    ::unsetenv(CLCLog::kEnvironmentVariable);
    CLCLog::InitDebugDump();
    EXPECT_TRUE(CLCLog::m_bOutput);
}

TEST_F(DebugLogTest, RecordsHaveTheExactFormat) {
    ::setenv(CLCLog::kEnvironmentVariable, "1", 1);
    CLCLog::InitDebugDump();

    CLCLog::OutputLog("CLCCsvConvXML", 447, "CLCCsvConvXML::WriteFileData",
                      "ファイル書き込みに失敗しました。\n(/tmp/out.csv)");
    // A null message drops just the message line; the lines around it are still written.
    CLCLog::OutputLog("Xbrl/CLCProcFacade", 12, "DoCheck", static_cast<const char*>(nullptr));
    // A null first or third argument suppresses the whole record, so neither call adds to the text
    // expected below.
    CLCLog::OutputLog(nullptr, 1, "ignored", "ignored");
    CLCLog::OutputLog("ignored", 1, nullptr, "ignored");

    EXPECT_EQ(LogWithoutTimes(),
              "--T CLCCsvConvXML::WriteFileData--\n"
              "ファイル書き込みに失敗しました。\n(/tmp/out.csv)\n"
              "[File:CLCCsvConvXML Line:447]\n"
              "\n"
              "--T DoCheck--\n"
              "[File:Xbrl/CLCProcFacade Line:12]\n"
              "\n");
}

TEST_F(DebugLogTest, FrameLinesAreCutTo511Bytes) {
    ::setenv(CLCLog::kEnvironmentVariable, "", 1);
    CLCLog::InitDebugDump();
    const std::string longName(600, 'f');
    CLCLog::OutputLog(longName.c_str(), 1, longName.c_str(), "m");

    const std::string log = LogWithoutTimes();
    // The names hold only the letter f, so the first "m" before a line feed is the message itself.
    const std::string firstLine = log.substr(0, log.find("m\n"));
    // "--" + 19-byte time + " " + name, cut to 511 bytes: no closing "--" and no line feed.
    EXPECT_EQ(ReadBytes(CLCLog::m_strOutputPath).find("m\n"), 511u);
    // The real prefix takes 2 + 19 + 1 = 22 bytes, leaving 489 of the 600 letters; the stamp is
    // shortened only after the cut.
    EXPECT_EQ(firstLine, "--T " + std::string(511 - 22, 'f'));
    // "[File:" takes 6 bytes, leaving 505 letters. The line number, bracket and own line feed are
    // lost, so the remaining line feed is the record's blank separator.
    EXPECT_EQ(log.substr(log.find("m\n") + 2), "[File:" + std::string(511 - 6, 'f') + "\n");
}

TEST_F(DebugLogTest, AnUnwritableFileIsIgnored) {
    ::setenv(CLCLog::kEnvironmentVariable, "", 1);
    CLCLog::InitDebugDump();
    // The parent folder does not exist, so the file cannot be opened; home staying empty shows
    // that no folder is created for it.
    CLCLog::m_strOutputPath = (home.path() / "missing" / "x.log").string();
    CLCLog::OutputLog("CLCLog", 1, "f", "m");
    EXPECT_TRUE(fs::is_empty(home.path()));
}

}  // namespace
