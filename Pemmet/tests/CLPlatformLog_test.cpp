/*
 * Captures standard error and matches the whole text against one regular expression: time,
 * program, process number and message, with the source file and line number in front of the
 * message only for CL_LOG.
 */
#include "CLPlatformLog.h"

#include <unistd.h>

#include <regex>
#include <stdexcept>

#include "PemmetTestSupport.h"

namespace pemmet_test {
namespace {

TEST(PlatformLogTest, OneLineWithTimeProgramAndProcess) {
    StderrCapture log;
    CL_LOG("フォルダ作成失敗(%s)", "reason");
    // The newline and the carriage return each come out as a question mark, so one call stays one
    // line.
    CLPlatformLog("%s%s", "writeFilePath:", "/a\nb\r.csv");
    const std::string pid = std::to_string(::getpid());
    const std::regex expected(
        "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3} pemmet_tests\\[" + pid +
        "\\] CLPlatformLog_test\\.cpp\\[\\d+\\] フォルダ作成失敗\\(reason\\)\n"
        "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3} pemmet_tests\\[" +
        pid + "\\] writeFilePath:/a\\?b\\?\\.csv\n");
    EXPECT_TRUE(std::regex_match(log.text(), expected)) << log.text();
}

TEST(PlatformLogTest, ExceptionNamesAreReadable) {
    EXPECT_EQ(CLExceptionName(std::invalid_argument("x")), "std::invalid_argument");
}

}  // namespace
}  // namespace pemmet_test
