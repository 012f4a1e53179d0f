/*
 * Tests the list of per-file results and the object that prepares one such result. An account file
 * gathers its name, books and company data first; marking it complete, incomplete or inconsistent
 * then fills the result entry, and marking it incomplete also moves the global error list into
 * that entry.
 */
#include "Xbrl/CLCXbrlResult.h"

#include <gtest/gtest.h>

#include "Xbrl/CLCAccountFile.h"
#include "XbrlTestSupport.h"

namespace {

TEST(XbrlResult, OutOfRangeIndexesGiveEmptyValues) {
    CLCXbrlResult result;
    result.Initialize();
    result.AddResultInfo("/f/a.csv", 2, "BS", "3.0", "社", "2024-04-01", "2025-03-31", "", "e");
    EXPECT_EQ(result.GetCsvFileCount(), 1);
    EXPECT_EQ(result.GetCheckResult(0), 2);
    EXPECT_EQ(result.GetFiscalYearTo(0), "2025-03-31");
    // With one entry only index 0 is valid, so these are the nearest indexes on either side. A
    // number reads -1 and a text reads empty.
    for (const int64_t index : {int64_t{-1}, int64_t{1}}) {
        EXPECT_EQ(result.GetCheckResult(index), -1);
        EXPECT_EQ(result.GetFileName(index), "");
        EXPECT_EQ(result.GetDetailErrorInfo(index), "");
    }
    result.Clear();
    EXPECT_EQ(result.GetCsvFileCount(), 0);
}

TEST(AccountFile, MarkingTakesTheErrorListAndEmptiesIt) {
    CLCAccountFile file;
    file.SetCSVFileName("/f/HOT010_3.0.csv");
    // Without any books the type is "-"; with them it becomes their types in list order, here
    // "BS,PL".
    EXPECT_EQ(file.GetXBRLTypes(), "-");
    std::list<CLCAccountBook2> books(2);
    books.front().SetBookType("BS");
    books.back().SetBookType("PL");
    file.SetAccountBook2List(books);
    file.SetXBRLPropertyInfo("社", "2024-04-01", "2025-03-31");

    CLCUtility::ClearErrorInfo();
    // Row 3 and column 1 are padded to 0003 and 00001 in the detail text below.
    CLCUtility::AddCsvErrorInfo(3, 1, "HCL9999E");
    file.SetCompleteResultInfo("3.0");
    EXPECT_EQ(file.GetResultInfo().strDetailErrorInfo, "");
    EXPECT_EQ(g_mlErrors.size(), 1u) << "marking complete leaves the list alone";

    file.SetIncompleteResultInfo("3.0");
    const auto entry = file.GetResultInfo();
    EXPECT_EQ(entry.nCheckResult, kResultIncomplete);
    EXPECT_EQ(entry.strXbrlType, "BS,PL");
    EXPECT_EQ(entry.strCorporateName, "社");
    EXPECT_EQ(entry.strGenericCSV, "");
    EXPECT_EQ(entry.strDetailErrorInfo, "0003-00001-HCL9999E");
    EXPECT_TRUE(g_mlErrors.empty());

    // The error list is empty by now, so the detail can only come from the argument.
    file.SetInconsistencyResultInfo("3.0", "shared");
    EXPECT_EQ(file.GetResultInfo().nCheckResult, kResultInconsistency);
    EXPECT_EQ(file.GetResultInfo().strDetailErrorInfo, "shared");
}

}  // namespace
