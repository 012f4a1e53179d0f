// Files that once broke the financial-statement check or its definition reader, each with the
// answer it must get. Generated where the fault needs size (deep layers, many lines, large
// files); small fixtures under fixtures/hostile otherwise.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>
#include <vector>

#include "CLCDOMParser.h"
#include "CLCUtility.h"
#include "Xbrl/CLCAccountBookListBuilder2.h"
#include "Xbrl/CLCFinancialStatementsCSV.h"
#include "Xbrl/CLCKamokuCodeListCSV.h"
#include "Xbrl/CLCProcFacade.h"
#include "Xbrl/CLCValidateMediator2.h"
#include "Xbrl/CLCXbrlDefine.h"
#include "XbrlTestSupport.h"

using namespace xbrltest;

namespace {

// Items whose layers climb one per line from 2 to `deepest`.
std::vector<std::string> ClimbingItems(int deepest) {
    // The subject IDs differ from layer to layer, so no repeated subject gets in the way. Climbing
    // to layer n gives n - 1 rows.
    std::vector<std::string> items;
    for (int layer = 2; layer <= deepest; ++layer) {
        items.push_back("科目" + std::to_string(layer) + ",,T," + std::to_string(layer) + ",A1-" +
                        std::to_string(layer));
    }
    return items;
}

// Runs the work on a thread with a small stack, as a host's worker thread may have: a walk that
// recursed once per layer would overflow it.
void OnSmallStack(const std::function<void()>& work) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // 256 KiB leaves about 50 bytes for each of some 5000 layers, too little for a call frame per
    // layer.
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    // pthread_create takes a plain function pointer, so the lambda captures nothing and receives
    // the work through its argument.
    auto call = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, call, const_cast<std::function<void()>*>(&work)),
              0);
    // The work and the locals it refers to belong to the caller, so the thread has to finish
    // before this function returns.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

class HostileFilesTest : public ::testing::Test {
protected:
    void SetUp() override { CLCUtility::ClearErrorInfo(); }

    // "name:kind:detail" of every entry of the folder's check.
    std::vector<std::string> CheckFolder(const TempFolder& folder) {
        // The first argument names a single file and the second a folder; here the file is left
        // empty so that the folder is checked.
        CLCProcFacade::ResultList results;
        EXPECT_TRUE(CLCProcFacade::CsvCheck2("", folder.path(), "3.0", results));
        return ResultSummary(results);
    }

    // Sends the library to the small test bundle for the length of one test. The previous setting
    // returns when the fixture is destroyed.
    ScopedBundle bundle_{TestBundle()};
    TempFolder folder_;
};

TEST_F(HostileFilesTest, StatementFoldersGetTheirOwnAnswers) {
    const std::string pl =
        Csv(Header("PL", "損益計算書") + std::vector<std::string>{"売上高,500,1,2,P1"});
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // name, bytes (not encoded)
        std::vector<std::string> expected;
    };
    // The length is given because construction from the bare literal would stop at the NUL.
    const std::string nul = std::string("売上\0高,500,1,2,P1", 20);
    // In the second case 4000 and 1001 rows are each within the limit, but together they make
    // 5001. The error then goes to both files, not only to the one that crossed it.
    const Case cases[] = {
        {"a NUL byte is a refused character at its line and column, and what follows it is read",
         {{"HOT010_3.0_PL.csv",
           Csv(Header("PL", "損益計算書") + std::vector<std::string>{nul, "ｶﾅ,1,1,2,P1"})}},
         {"HOT010_3.0_PL.csv:3:0006-00001-HCL8230E"}},
        {"the line limit counts the folder and stops reading there",
         {{"HOT010_3.0_BS.csv", Csv(std::vector<std::string>(4000, "a,1,1,2,A1"))},
          {"HOT010_3.0_PL.csv", Csv(std::vector<std::string>(1001, "a,1,1,2,P1"))}},
         {"HOT010_3.0_BS.csv:3:0000-00000-HCL9900E", "HOT010_3.0_PL.csv:3:0000-00000-HCL9900E"}},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        for (const auto& [name, text] : c.files) {
            // Text that cannot be encoded is written as it stands, so the case still gets a file
            // with content.
            folder.WriteBytes(name, CLCMacOSNative::encodeSJIS(text).value_or(text));
        }
        EXPECT_EQ(CheckFolder(folder), c.expected) << c.what;
        EXPECT_TRUE(g_mlErrors.empty()) << c.what;
    }
}

TEST_F(HostileFilesTest, FileLargerThanTheFolderLimitIsAnsweredUnread) {
    // A sparse file: its size alone refuses it, so nothing of it is read.
    const std::string large = folder_.WriteBytes("HOT010_3.0_BS.csv", "");
    // One byte over the limit for the folder. The small statement written next is sound by itself
    // and is refused along with the large file.
    fs::resize_file(large, xbrl::kMaxFolderBytes + 1);
    folder_.WriteSjis("HOT010_3.0_PL.csv", Csv(Header("PL", "損益計算書") +
                                               std::vector<std::string>{"売上高,500,1,2,P1"}));
    EXPECT_EQ(CheckFolder(folder_),
              (std::vector<std::string>{"HOT010_3.0_BS.csv:3:0000-00000-HCL9900E",
                                        "HOT010_3.0_PL.csv:3:0000-00000-HCL9900E"}));
}

// A file counts for the folder's bytes by its size, also when it turns out not to be text at
// its first bytes: what is left for the files after it is less by that much.
TEST_F(HostileFilesTest, AFileThatIsNotTextStillCountsForTheFolderLimit) {
    const std::string first = folder_.WriteBytes("HOT010_3.0_BS.csv", "\x82");
    fs::resize_file(first, xbrl::kMaxFolderBytes / 3 * 2);
    const std::string second = folder_.WriteBytes("HOT010_3.0_PL.csv", "");
    fs::resize_file(second, xbrl::kMaxFolderBytes / 2);
    EXPECT_EQ(CheckFolder(folder_),
              (std::vector<std::string>{"HOT010_3.0_BS.csv:3:0000-00000-HCL9900E",
                                        "HOT010_3.0_PL.csv:3:0000-00000-HCL9900E"}));
}

TEST_F(HostileFilesTest, DeeplyLayeredStatementIsBuiltCopiedWalkedAndFreedOnASmallStack) {
    // Layers 2 to 4990 give 4989 items, and with the five header rows 4994 lines, just under the
    // limit of 5000. A larger value would soon meet the line limit instead of testing depth.
    const int deepest = 4990;
    const std::string file = folder_.WriteSjis(
        "HOT010_3.0_BS.csv", Csv(Header("BS", "貸借対照表") + ClimbingItems(deepest)));
    // A failed ASSERT in here leaves only this lambda; the test itself goes on after OnSmallStack.
    // The books, the copy and the builder are also destroyed on the small stack, so freeing the
    // tree is tested too.
    OnSmallStack([&] {
        CLCFinancialStatementsCSV csv;
        ASSERT_TRUE(csv.ReadCsvFile(file));
        CLCAccountBookListBuilder2 builder;
        std::string name, from, to;
        builder.AnalyzeFinancialStatement(csv, name, from, to);
        const auto books = builder.GetAccountBook2();  // a copy of the whole tree
        ASSERT_EQ(books.size(), 1u);
        int depth = 0;
        // Each item has one child, so following the first child visits them all. The check for no
        // children has to come before the step, since the end iterator must not be dereferenced.
        for (const CLCAccountItem2* item = &books.front().GetAccountItems2().front();;
             item = &*item->GetChildrenBegin2()) {
            ++depth;
            if (item->GetChildrenBegin2() == item->GetChildrenEnd2()) {
                break;
            }
        }
        EXPECT_EQ(depth, deepest - 1);
        CLCUtility::ClearErrorInfo();

        CLCKamokuCodeListCSV codeList;
        ASSERT_TRUE(codeList.ReadCsvFile(TestResourceFolder(), builder.AccountBooks()));
        builder.SetPropertyAfterLayered(codeList);
        CLCValidateMediator2 mediator("BS");
        mediator.ExecCheckAfterLayered(builder.AccountBooks(), codeList);
        // The error goes to everything below the given item but not to the item itself, so 4989
        // items give 4988 errors.
        mediator.setErrForChildren(books.front().GetAccountItems2().front(), 5, "HCL8260E");
        EXPECT_EQ(g_mlErrors.size(), static_cast<size_t>(deepest - 2));
        CLCUtility::ClearErrorInfo();
    });
    // And through the whole check: the layers past the rule's range are findings, not a crash.
    CLCProcFacade::ResultList results;
    CLCProcFacade::CsvCheck2(file, "", "3.0", results);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].nCheckResult, kResultComplete);
}

TEST(HostileStatements, LayerPastTheIntRangeIsRefusedByTheShippedLayerRule) {
    // The shipped definition (the test's environment names the built bundle) admits layers 2 to
    // 99; a layer of 2^32 + 2 once wrapped round to 2 and passed.
    CLCUtility::ClearErrorInfo();
    CLCFinancialStatementsCSV csv;
    ASSERT_TRUE(csv.ParseCsvData(Csv(Header("PL", "損益計算書") +
                                     std::vector<std::string>{"売上高,500,1,4294967298,10D100010",
                                                              "売上高,500,1,2,10D100010"})
                                     .c_str()));
    CLCValidateMediator2 mediator("PL");
    // Without a path the definition comes from the current bundle. This test does not use the
    // fixture, so the test bundle does not take its place.
    ASSERT_TRUE(mediator.ConstructValidators());
    mediator.ExecCheck(csv);
    EXPECT_EQ(TakeErrors(), "0006-00004-HCL8270E");
}

TEST(HostileDefinitions, RefusedWithTheDefinitionError) {
    TempFolder folder;
    std::string nested;
    // The elements are only opened, never closed. The reader has to come back with an error, not
    // run out of stack on the way down.
    for (int i = 0; i < 200000; ++i) {
        nested += "<a>";
    }
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"a column of the most negative int", FixturePath("hostile/column_int_min.xml")},
        {"a column past the int range", FixturePath("hostile/column_too_large.xml")},
        {"a length that is not a decimal number", FixturePath("hostile/length_not_a_number.xml")},
        {"200,000 nested elements",
         folder.WriteBytes("nested.xml", "<definition>" + nested + "</definition>")},
    };
    for (const auto& c : cases) {
        CLCUtility::ClearErrorInfo();
        CLCValidateMediator2 mediator("-");
        EXPECT_FALSE(mediator.ConstructValidators(c.path)) << c.what;
        EXPECT_EQ(TakeErrors(), "0000-00000-HCL9560E") << c.what;
    }
}

TEST(HostileDefinitions, NestingUpToTheLimitParses) {
    // The outermost element counts as a level: a text of exactly the limit parses, and one level
    // more is refused.
    for (const size_t depth :
         {CLCDOMParser::kMaxNestingDepth, CLCDOMParser::kMaxNestingDepth + 1}) {
        std::string text;
        for (size_t i = 0; i < depth; ++i) {
            text += "<a>";
        }
        for (size_t i = 0; i < depth; ++i) {
            text += "</a>";
        }
        CLCDOMParser parser;
        ASSERT_TRUE(parser.Initialize());
        EXPECT_EQ(parser.Parse(text.c_str(), "nested", "UTF-8"),
                  depth <= CLCDOMParser::kMaxNestingDepth)
            << depth;
        parser.Terminate();
        // The list is global, so anything the refused parse reported would otherwise reach the
        // next test.
        CLCUtility::ClearErrorInfo();
    }
}

}  // namespace
