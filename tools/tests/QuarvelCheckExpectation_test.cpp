// What each faulty cell's column expects and why its value fails, on one-line files checked by
// the library: one row per kind of column and fault.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CLCLoadResource.h"
#include "QuarvelCheckBatch.h"
#include "QuarvelCheckText.h"

namespace fs = std::filesystem;

namespace {

// Checks one-record files with the library and compares what the report says about one faulty
// column with the row's texts. Each row is encoded as Windows-31J, written under a name that
// QuarvelCheckNames::Infer can read, and passed to a QuarvelCheckBatch built on the resource
// bundle. The entry for the row's column is then searched for both expected texts.
struct Case {
    const char* szLine;  // one record of HOI020 4.0 (UTF-8; written as Windows-31J)
    // Counted from 1, with a quoted field as one column: the amount stays in column 16 even as
    // "1,500,000". An impossible date is reported at the first of its four columns, so 5,06,02,30
    // is expected at column 6.
    std::size_t nColumn;
    // Only has to occur somewhere in the entry's text, as does szReason, so a row may quote just
    // the beginning.
    const char* szExpected;
    const char* szReason;
};

const Case kCases[] = {
    {"2,0,,,株式会社南風物産,5,05,12,15,5,06,04,15,横浜銀行,関内支店,2800000円,,", 16,
     "金額: 必須、半角数字15桁まで、負数は先頭に-、例 1500000",
     "\"2800000円\": 数字以外の文字「円」"},
    {"2,0,,,株式会社南風物産,5,05,12,15,5,06,04,15,横浜銀行,関内支店,\"1,500,000\",,", 16,
     "金額: 必須、半角数字15桁まで、負数は先頭に-", "\"1,500,000\": 数字以外の文字「,」"},
    {"2,0,,,株式会社南風物産,5,05,12,15,5,06,04,15,横浜銀行,関内支店,1234567890123456,,", 16,
     "金額: 必須、半角数字15桁まで", "\"1234567890123456\": 16桁（この列は半角数字15桁まで）"},
    {"2,0,T8020001077391,,,5,05,12,15,5,06,04,15,横浜銀行,関内支店,1500,,", 3,
     "登録番号: 半角数字13桁（先頭のTは不要）", "\"T8020001077391\": 先頭の「T」は不要"},
    {"2,0,802000107739,,,5,05,12,15,5,06,04,15,横浜銀行,関内支店,1500,,", 3,
     "登録番号: 半角数字13桁", "\"802000107739\": 12桁（この列は13桁）"},
    {"2,0,,,株式会社ABC,5,05,12,15,5,06,04,15,横浜銀行,関内支店,1500,,", 5,
     "振出人: 条件により必須、全角文字30文字まで", "\"株式会社ABC\": 半角の文字「A」「B」「C」"},
    {"2,0,,,株式会社南風物産,6,05,12,15,5,06,04,15,横浜銀行,関内支店,1500,,", 6,
     "振出年月日: 元号コード(1〜5)・年・月・日の4列、例 5,06,04,01 = 令和6年4月1日",
     "\"6\": 選べる値（1 2 3 4 5）にない"},
    {"2,0,,,株式会社南風物産,5,5,12,15,5,06,04,15,横浜銀行,関内支店,1500,,", 7,
     "振出年月日: 元号コード(1〜5)", "\"5\": 1桁（この列は2桁）"},
    {"2,0,,,株式会社南風物産,5,06,02,30,5,06,04,15,横浜銀行,関内支店,1500,,", 6,
     "振出年月日: 元号コード(1〜5)", "\"5,06,02,30\": 暦にない日付"},
    {"2,1,,,,,,,,,,,,,,1500,他,合計", 17, "割引銀行名及び支店名等: 空欄",
     "\"他\": この行では空欄にする"},
};

class QuarvelCheckExpectationTest : public ::testing::TestWithParam<Case> {};

TEST_P(QuarvelCheckExpectationTest, EntrySaysWhatTheColumnExpectsAndWhy) {
    const Case& c = GetParam();
    // A folder of its own: the cases may run at once, each in its own process.
    const fs::path folder = fs::path(::testing::TempDir()) /
                            ("expectation-" + std::to_string(::getpid()) + "-" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder);
    // Infer receives nothing but this path, so the file name stays the same for every case and the
    // folder is what varies.
    const fs::path file = folder / "HOI020_4.0.csv";
    {
        // The inner block closes the stream, so the bytes are on disk before the batch reads the
        // file.
        std::ofstream out(file, std::ios::binary);
        // The dereference requires every row to have a Windows-31J form; a new row with a
        // character outside it would leave nothing to write.
        out << *QuarvelCheckText::ToWindows31j(std::string(c.szLine) + "\r\n");
    }
    const QuarvelCheckBatch batch(CLCLoadResource().getBundlePath());
    const auto results = batch.Check(QuarvelCheckNames::Infer(file.string()));
    ASSERT_EQ(results.size(), 1u);
    const QuarvelCheckEntry* found = nullptr;
    for (const QuarvelCheckEntry& entry : results[0].vecEntries) {
        // The loop goes on after a match, so with several entries for the column the last one is
        // compared. The pointer refers into results, which must outlive it.
        if (entry.nColumn == c.nColumn) {
            found = &entry;
        }
    }
    ASSERT_NE(found, nullptr) << c.szLine;
    EXPECT_NE(found->strExpected.find(c.szExpected), std::string::npos) << found->strExpected;
    EXPECT_NE(found->strReason.find(c.szReason), std::string::npos) << found->strReason;
}

INSTANTIATE_TEST_SUITE_P(Columns, QuarvelCheckExpectationTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // The index keeps names unique, as several rows share a column.
                             // Inserting a row renames the cases after it.
                             return "Case" + std::to_string(info.index);
                         });

}  // namespace
