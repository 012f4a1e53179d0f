/*
 * Checks how code list files named after a statement kind are loaded, indexed and shared. Books
 * names the kinds to load, ReadCsvFile reads their lists from a folder, and GetRow, FindRow,
 * ListSerial and GetChildList then answer by kind and subject name or parent. Tests that need
 * particular rows write a small list into a temporary folder; the others read the test resources.
 * In these rows column 0 is the name, column 5 the parent and column 7 the value that comes back
 * as strRequired.
 */
#include "Xbrl/CLCKamokuCodeListCSV.h"

#include <gtest/gtest.h>

#include "Xbrl/CLCAccountBook2.h"
#include "XbrlTestSupport.h"

using namespace xbrltest;

namespace {

std::list<CLCAccountBook2> Books(const std::vector<std::string>& kinds) {
    std::list<CLCAccountBook2> books;
    for (const auto& kind : kinds) {
        books.emplace_back().SetBookType(kind);
    }
    return books;
}

// Flattens a child to key/name/required so that one comparison covers both content and order. For
// kind PL, a row X with parent QQ and 1 in column 7 gives PL_X/X/1: the key is the kind, an
// underscore and the name.
std::vector<std::string> ChildNames(const CLCKamokuCodeListCSV& list, const std::string& kind,
                                    const std::string& parent) {
    std::vector<CHILD_ITEM> children;
    list.GetChildList(kind, parent, children);
    std::vector<std::string> names;
    for (const auto& child : children) {
        names.push_back(child.strKey + "/" + child.strName + "/" + child.strRequired);
    }
    return names;
}

TEST(KamokuCodeList, IndexesRowsByNameAndChildrenByParent) {
    CLCKamokuCodeListCSV list;
    ASSERT_TRUE(list.ReadCsvFile(TestResourceFolder(), Books({"BS", "NT"})));
    CLCKamokuCodeListCSV::Row row;
    ASSERT_TRUE(list.GetRow("BS", "A11", row));
    EXPECT_EQ(row[5], "A1");
    // row still holds the fields of A11 here, so finding it empty afterwards shows that a failed
    // lookup clears its output.
    EXPECT_FALSE(list.GetRow("PL", "A11", row));
    EXPECT_TRUE(row.empty());
    EXPECT_EQ(ChildNames(list, "BS", "A1"),
              (std::vector<std::string>{"BS_A11/A11/xbrli:item", "BS_A12/A12/xbrli:item"}));
    EXPECT_EQ(ChildNames(list, "NT", "N10"),
              (std::vector<std::string>{"NT_N11/N11/1", "NT_N12/N12/0", "NT_N13/N13/1"}));
    EXPECT_TRUE(ChildNames(list, "BS", "A9").empty());
}

// If the second NT were loaded again, the three children of N10 would be counted twice and the
// size would be 6.
TEST(KamokuCodeList, RepeatedKindIsLoadedOnce) {
    CLCKamokuCodeListCSV list;
    ASSERT_TRUE(list.ReadCsvFile(TestResourceFolder(), Books({"NT", "BS", "NT"})));
    EXPECT_EQ(ChildNames(list, "NT", "N10").size(), 3u);
}

TEST(KamokuCodeList, FirstRowOfARepeatedNameWinsAndBothAreChildren) {
    TempFolder folder;
    // The same name stands under two parents. Lookup by name keeps the first row, while the parent
    // index takes both, so P and Q have one child each.
    folder.WriteSjis("kamokuCodeList_PL.csv", "X,,,,,P,,0\r\nX,,,,,Q,,1\r\n");
    CLCKamokuCodeListCSV list;
    ASSERT_TRUE(list.ReadCsvFile(folder.path(), Books({"PL"})));
    CLCKamokuCodeListCSV::Row row;
    ASSERT_TRUE(list.GetRow("PL", "X", row));
    EXPECT_EQ(row[5], "P");
    EXPECT_EQ(ChildNames(list, "PL", "P").size(), 1u);
    EXPECT_EQ(ChildNames(list, "PL", "Q").size(), 1u);
}

// The indexed lists are kept for the process while their file stays the same.
TEST(KamokuCodeList, AChangedFileIsIndexedAgainAndTheOldIndexStaysWithItsHolders) {
    TempFolder folder;
    folder.WriteSjis("kamokuCodeList_PL.csv", "X,,,,,P,,0\r\nY,,,,,,,\r\n");
    CLCKamokuCodeListCSV before;
    ASSERT_TRUE(before.ReadCsvFile(folder.path(), Books({"PL"})));
    CLCKamokuCodeListCSV unchanged;
    ASSERT_TRUE(unchanged.ReadCsvFile(folder.path(), Books({"PL"})));
    EXPECT_NE(before.ListSerial("PL"), 0u);
    EXPECT_EQ(unchanged.ListSerial("PL"), before.ListSerial("PL"));
    EXPECT_EQ(unchanged.FindRow("PL", "X"), before.FindRow("PL", "X"));  // one index, shared

    // X moves from parent P to QQ, Y goes and Z-1 comes. The file also grows by three bytes, so
    // the two versions differ in size as well as in content.
    folder.WriteSjis("kamokuCodeList_PL.csv", "X,,,,,QQ,,1\r\nZ-1,,,,,,,\r\n");
    CLCKamokuCodeListCSV after;
    ASSERT_TRUE(after.ReadCsvFile(folder.path(), Books({"PL"})));
    EXPECT_NE(after.ListSerial("PL"), before.ListSerial("PL"));
    CLCKamokuCodeListCSV::Row row;
    ASSERT_TRUE(after.GetRow("PL", "X", row));
    EXPECT_EQ(row[5], "QQ");
    EXPECT_EQ(ChildNames(after, "PL", "QQ"), (std::vector<std::string>{"PL_X/X/1"}));
    EXPECT_TRUE(ChildNames(after, "PL", "P").empty());
    EXPECT_FALSE(after.GetRow("PL", "Y", row));
    // A listed name with a hyphen is found like any other.
    EXPECT_TRUE(after.GetRow("PL", "Z-1", row));
    EXPECT_FALSE(after.GetRow("PL", "Z-2", row));
    EXPECT_FALSE(after.GetRow("PL", "Z-12", row));  // longer than every listed name

    ASSERT_TRUE(before.GetRow("PL", "X", row));
    EXPECT_EQ(row[5], "P");
    EXPECT_TRUE(before.GetRow("PL", "Y", row));
    // A serial of 0 means that this object has not loaded the kind, so a loaded list must have a
    // nonzero one.
    EXPECT_EQ(before.ListSerial("BS"), 0u);
}

TEST(KamokuCodeList, UnusableListsFailWithTheGenericError) {
    // The short rows have five and seven columns: one less than the six a row needs, and one less
    // than the eight it needs once column 5 names a parent.
    struct Case {
        const char* what;
        std::string contents;  // empty: no file
        std::string kind;
    } cases[] = {
        {"fewer than six columns", "X,a,b,c,d\r\n", "BS"},
        {"a parent but fewer than eight columns", "X,,,,,P,g\r\n", "BS"},
        {"no code list file", "", "BS"},
        {"a kind without a code list", "X,,,,,,,\r\n", "XX"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        if (!c.contents.empty()) {
            folder.WriteSjis("kamokuCodeList_BS.csv", c.contents);
        }
        CLCKamokuCodeListCSV list;
        EXPECT_FALSE(list.ReadCsvFile(folder.path(), Books({c.kind}))) << c.what;
        EXPECT_EQ(TakeErrors(), "0000-00000-HCL9560E") << c.what;
    }
    CLCKamokuCodeListCSV list;
    // With no kinds there is nothing to read, which counts as success.
    EXPECT_TRUE(list.ReadCsvFile(TestResourceFolder(), Books({})));
    EXPECT_FALSE(list.ReadCsvFile(static_cast<const char*>(nullptr), Books({"BS"})));
}

}  // namespace
