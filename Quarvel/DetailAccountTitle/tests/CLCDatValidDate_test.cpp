// Era dates: real calendar dates within their era, the three date kinds, and conditions.
#include <gtest/gtest.h>

#include <string>

#include "DatTestSupport.h"
#include "DetailAccountTitle/CLCDatValidDate.h"
#include "DetailAccountTitle/CLCDatValidItem.h"

namespace {

using dattest::EngineTest;

struct DateCase {
    const char* id;
    const char* cells;  // era code, year[, month[, day]] from column 1
    bool passes;
};

class EraDateTest : public EngineTest, public testing::WithParamInterface<DateCase> {};

TEST_P(EraDateTest, AcceptsOnlyRealDatesWithinTheEra) {
    const DateCase& c = GetParam();
    CLCDatCsvFile csv;
    ASSERT_EQ(csv.ParseSimply(std::string("X,") + c.cells + "\n"), 0);
    auto item = CLCDatValidItem::CreateItem(1, c.id, "", "", "", 0);
    EXPECT_EQ(item->ValidateCsv(&csv, 0, -1), c.passes ? 0 : -1) << c.id << " " << c.cells;
    EXPECT_EQ(Errors(), c.passes ? "" : "0001-00002-HCL9620E") << c.id << " " << c.cells;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EraDateTest,
    testing::Values(
        DateCase{"existdate", "4,31,04,30", true}, DateCase{"existdate", "4,31,05,01", false},
        DateCase{"existdate", "5,01,05,01", true}, DateCase{"existdate", "5,01,04,30", false},
        DateCase{"existdate", "1,22,12,31", false},  // 1889, before 明治 starts here
        DateCase{"existdate", "1,23,01,01", true}, DateCase{"existdate", "4,01,01,07", false},
        DateCase{"existdate", "4,01,01,08", true}, DateCase{"existdate", "3,64,01,07", true},
        DateCase{"existdate", "5,06,04,31", false},  // 30-day month
        DateCase{"existdate", "5,05,02,29", false},  // 2023 is no leap year
        DateCase{"existdate", "5,06,02,29", true}, DateCase{"existdate", "5,06,04,-", false},
        DateCase{"existdate", ",,,", true},  // all empty: nothing to check
        DateCase{"existdate", ",06,04,01", false}, DateCase{"existdate", "0,06,04,01", false},
        DateCase{"existdate", "6,06,04,01", false},
        DateCase{"existmonth", "2,01,07", true},  // 大正 starts 1912/07/30
        DateCase{"existmonth", "4,31,05", false}, DateCase{"existmonth", "5,01,13", false},
        DateCase{"existyear", "5,01", true}, DateCase{"existyear", "4,32", false},
        DateCase{"existyear", "2,01", true}));

TEST_F(EngineTest, RepeatedDatesKeepTheirOwnVerdicts) {
    // Verdicts are remembered between rows: a date seen again, also written with other digits,
    // gets the verdict it got the first time, and no other date does.
    CLCDatCsvFile csv;
    ASSERT_EQ(csv.ParseSimply("X,4,31,05,01\nX,4,31,04,30\nX,4,31,05,01\nX,4,31,5,1\n"
                              "X,5,01,05,01\nX,4,31,04,30\n"),
              0);
    auto item = CLCDatValidItem::CreateItem(1, "existdate", "", "", "", 0);
    const int expected[] = {-1, 0, -1, -1, 0, 0};
    for (int64_t row = 0; row < 6; ++row) {
        EXPECT_EQ(item->ValidateCsv(&csv, row, -1), expected[row]) << row;
    }
    EXPECT_EQ(Errors(), "0001-00002-HCL9620E,0003-00002-HCL9620E,0004-00002-HCL9620E");
}

TEST_F(EngineTest, VerdictsStayRightPastTheBoundOfThoseKept) {
    // One check item outlives many files, so it keeps a bounded number of verdicts: more
    // distinct dates than that, and the first ones again, get the verdicts of a fresh item.
    std::string rows;
    for (int year = 1; year <= 31; ++year) {
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= 31; ++day) {
                rows += "X,4," + std::to_string(year) + "," + std::to_string(month) + "," +
                        std::to_string(day) + "\n";
            }
        }
    }
    CLCDatCsvFile csv;
    ASSERT_EQ(csv.ParseSimply(rows), 0);
    const int64_t count = csv.GetRecordCount();
    ASSERT_GT(count, 2 * static_cast<int64_t>(CLCDatValidDate::kMaxKeptVerdicts));
    auto kept = CLCDatValidItem::CreateItem(1, "existdate", "", "", "", 0);
    for (int round = 0; round < 2; ++round) {
        for (int64_t row = 0; row < count; ++row) {
            auto fresh = CLCDatValidItem::CreateItem(1, "existdate", "", "", "", 0);
            ASSERT_EQ(kept->ValidateCsv(&csv, row, -1), fresh->ValidateCsv(&csv, row, -1))
                << round << " " << row;
            CLCUtility::ClearErrorInfo();
        }
    }
}

TEST(EraDate, WarekiToSeirekiReplacesTheEraYear) {
    CLCDatValidDate date(0, 0, CLCDatValidDate::kFullDate);
    EXPECT_EQ(date.WarekiToSeireki("平成31/04/30"), "2019/04/30");
    EXPECT_EQ(date.WarekiToSeireki("令和01/05/01"), "2019/05/01");
    EXPECT_EQ(date.WarekiToSeireki("2019/05/01"), "2019/05/01");
    EXPECT_EQ(CLCDatValidDate::GetEra(3), "昭和");
    EXPECT_EQ(CLCDatValidDate::GetEra(6), "");
}

TEST_F(EngineTest, FailedConditionSkipsTheDateEvenWhenSilent) {
    // Unlike other check items, a silent condition does not make the date item pass.
    CLCDatCsvFile csv;
    ASSERT_EQ(csv.ParseSimply("X,filled,4,31,05,01\n"), 0);
    auto date = CLCDatValidItem::CreateItem(2, "existdate", "", "", "", 0);
    auto condition = CLCDatValidItem::CreateItem(1, "empty", "", "", "", 0);
    condition->SetNoMsg("1");
    date->AddOuterItem(std::move(condition));
    EXPECT_EQ(date->ValidateCsv(&csv, 0, -1), -1);
    EXPECT_EQ(Errors(), "");
}

TEST_F(EngineTest, DateAsConditionNeverReports) {
    CLCDatCsvFile csv;
    ASSERT_EQ(csv.ParseSimply("X,4,31,05,01,x\n"), 0);
    auto item = CLCDatValidItem::CreateItem(5, "exist", "", "", "", 0);
    item->AddOuterItem(CLCDatValidItem::CreateItem(1, "existdate", "", "", "", 0));
    EXPECT_EQ(item->ValidateCsv(&csv, 0, -1), -1);
    EXPECT_EQ(Errors(), "");
}

}  // namespace
