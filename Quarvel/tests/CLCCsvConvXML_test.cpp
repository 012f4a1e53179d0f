// The facade's conformity rule and its shared record.
#include <gtest/gtest.h>

#include "CLCCsvConvXML.h"

namespace {

// An empty error list gives 0. Otherwise one fatal code decides for the whole list: HCL9620E alone
// gives 2, but the same entry followed by HCL9310E gives 0.
TEST(CsvCorrectness, FatalCodeMakesTheFileUnexaminable) {
    const struct {
        const char* errors;
        int64_t conformity;
    } cases[] = {
        {"", 0},
        {"0001-00003-HCL9620E", 2},
        {"0000-00000-HCL9300E,0001-00002-HCL9600E,0002-00001-HCL9570E", 2},
        {"0001-00003-HCL9620E,0002-00002-HCL9610E,0003-00001-HCL9580E,0004-00002-HCL9590E", 2},
        {"0000-00000-HCL9920E", 2},
        {"0001-00003-HCL9620E,0000-00000-HCL9310E", 0},
        {"0000-00000-HCL9250E", 0},
        {"0000-00000-HCL9560E", 0},
        {"0002-00003-HCL8230E", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CLCCsvConvXML::GetCsvCorrectness(c.errors), c.conformity) << c.errors;
    }
}

TEST(SharedRecord, LivesNoLongerThanTheFacade) {
    {
        CLCCsvConvXML facade;
        // This is a plain pointer to the record that the static m_pResult owns. It must not be
        // read after the block, because the facade's end resets m_pResult.
        CLCCsvConvResultXML* record = facade.CsvWrite("", "x");
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetResult(), "E_FAIL");
        EXPECT_EQ(record->GetDetailErrorInfo(), "0000-00000-HCL9210E");
        EXPECT_EQ(CLCCsvConvXML::m_pResult.get(), record);
    }
    EXPECT_EQ(CLCCsvConvXML::m_pResult, nullptr);
}

}  // namespace
