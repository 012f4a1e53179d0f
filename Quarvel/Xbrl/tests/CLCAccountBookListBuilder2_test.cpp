#include "Xbrl/CLCAccountBookListBuilder2.h"

#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <memory>

#include "Xbrl/CLCFinancialStatementsCSV.h"
#include "Xbrl/CLCXbrlDefine.h"
#include "XbrlTestSupport.h"

using namespace xbrltest;

namespace {

// A parse failure is noted with EXPECT_TRUE because gtest's ASSERT macros return without a value
// and cannot stand in a function that returns one.
CLCFinancialStatementsCSV Statement(const std::vector<std::string>& lines) {
    CLCFinancialStatementsCSV csv;
    EXPECT_TRUE(csv.ParseCsvData(Csv(lines).c_str()));
    return csv;
}

// Layers of a tree, children in brackets: "2(3,3(4)),2".
std::string Shape(CLCAccountItem2::Children::const_iterator first,
                  CLCAccountItem2::Children::const_iterator last) {
    // Each level of the recursion starts with its own empty string, so the first sibling inside a
    // bracket gets no comma. Layers 2,3,3,4,2 give "2", then the inner call's "3,3(4)" in
    // brackets, then ",2". A book without items gives "".
    std::string shape;
    for (auto item = first; item != last; ++item) {
        if (!shape.empty()) {
            shape += ",";
        }
        shape += std::to_string(item->GetLayerNo());
        if (item->GetChildrenBegin2() != item->GetChildrenEnd2()) {
            shape += "(" + Shape(item->GetChildrenBegin2(), item->GetChildrenEnd2()) + ")";
        }
    }
    return shape;
}

std::string Shape(const CLCAccountBook2& book) {
    return Shape(book.GetAccountItemBegin2(), book.GetAccountItemEnd2());
}

class BuilderTest : public ::testing::Test {
protected:
    // The error store outlives a test, so an entry left by an earlier one would otherwise show up
    // in this test's comparison.
    void SetUp() override { CLCUtility::ClearErrorInfo(); }

    // Leaves the three header values in the fixture's fields and the books in builder_, for the
    // test to read afterwards.
    bool Analyze(const std::vector<std::string>& lines) {
        csv_ = Statement(lines);
        return builder_.AnalyzeFinancialStatement(csv_, name_, from_, to_);
    }

    CLCFinancialStatementsCSV csv_;
    CLCAccountBookListBuilder2 builder_;
    std::string name_, from_, to_;
};

TEST_F(BuilderTest, LayersItemsUnderTheNearestShallowerItem) {
    struct Case {
        std::vector<int> layers;
        std::string shape;
        std::string errors;
    } cases[] = {
        {{2, 3, 3, 4, 2}, "2(3,3(4)),2", ""},
        {{2, 4}, "2(4)", "0007-00004-HCL8270E"},
        {{2, 3, 2}, "2(3),2", ""},
        {{1, 2}, "1,2", ""},
        {{3, 4}, "3(4)", "0006-00004-HCL8270E"},
        {{2, 5001}, "2(5001)", ""},
        {{2, 0}, "2,0", ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines = Header("BS", "貸借対照表");
        for (const int layer : c.layers) {
            lines.push_back("x,,T," + std::to_string(layer) + ",A1");
        }
        // With a new builder for every case, the single book asserted below can come from this
        // case alone.
        CLCAccountBookListBuilder2 builder;
        std::string name, from, to;
        const auto csv = Statement(lines);
        // A layer error makes the result false, yet the book is still there to be compared.
        EXPECT_EQ(builder.AnalyzeFinancialStatement(csv, name, from, to), c.errors.empty());
        const auto books = builder.GetAccountBook2();
        ASSERT_EQ(books.size(), 1u);
        EXPECT_EQ(Shape(books.front()), c.shape);
        // Must also empty the store: the third case expects no error right after the second has
        // left one.
        EXPECT_EQ(TakeErrors(), c.errors) << c.shape;
        // Counted with the subtrees, as a statement given its items counts them.
        EXPECT_EQ(books.front().GetItemCount(), c.layers.size()) << c.shape;
        CLCAccountBook2 given;
        given.SetAccountItems(books.front().GetAccountItems2());
        EXPECT_EQ(given.GetItemCount(), c.layers.size()) << c.shape;
    }
}

TEST_F(BuilderTest, ItemsLearnTheirParentsSubjectId) {
    ASSERT_TRUE(Analyze(Header("BS", "貸借対照表") +
                        std::vector<std::string>{"資産,,T,2,A1", "現金,5,1,3,A11"}));
    const auto books = builder_.GetAccountBook2();
    const auto& top = books.front().GetAccountItems2().front();
    EXPECT_EQ(top.GetParentSbjId(), "");
    EXPECT_EQ(top.GetChildrenBegin2()->GetParentSbjId(), "A1");
    // Rows count from 1 over the whole file: five header rows, the heading on 6, this child on 7.
    EXPECT_EQ(top.GetChildrenBegin2()->GetRowNo(), 7);
}

// The items view one text of their statement, which every copy keeps alive.
TEST(AccountItems, CopiesKeepTheirTextsAfterTheReaderAndTheOriginalsAreGone) {
    // Declared outside the block so that the books outlive both the reader and the builder that
    // made them.
    CLCAccountBookListBuilder2::Books books;
    {
        const auto csv =
            Statement(Header("BS", "貸借対照表") +
                      std::vector<std::string>{"資産の部,,T,2,A1", "現金及び預金,5,1,3,A11",
                                               "売掛金,7,1,3,A12", "合計,12,1,2,A9"});
        CLCAccountBookListBuilder2 builder;
        std::string name, from, to;
        ASSERT_TRUE(builder.AnalyzeFinancialStatement(csv, name, from, to));
        books = builder.GetAccountBook2();
    }
    auto moved = std::move(books);
    const auto& items = moved.front().GetAccountItems2();
    ASSERT_EQ(items.size(), 2u);
    CLCAccountItem2 copy = items.front();
    CLCAccountItem2 child = *std::next(copy.GetChildrenBegin2());
    // Destroys the books, after which the reference items dangles; from here on just copy and
    // child may be read.
    moved.clear();
    EXPECT_EQ(copy.GetSubjectName(), "資産の部");
    EXPECT_EQ(copy.GetChildrenBegin2()->GetSubjectName(), "現金及び預金");
    EXPECT_EQ(child.GetSubjectId(), "A12");
    EXPECT_EQ(child.GetParentSbjId(), "A1");
    EXPECT_EQ(child.GetContent(), "7");
    EXPECT_EQ(child.GetRowNo(), 8);

    // A parent read on its own: the child keeps the parent's text too.
    auto parent = std::make_unique<CLCAccountItem2>();
    const TestRow parentRow{"親", "", "T", "2", "P1"};
    const CLCCsvFile::Row row = parentRow;
    ASSERT_TRUE(parent->SetCsvData(&row, 6));
    // Replaces the parent ID "A1" that the builder gave. The child then draws on two texts, its
    // own statement's for "A12" and this parent's for "P1", and both must survive the reset.
    child.SetParentSbjId(*parent);
    parent.reset();
    EXPECT_EQ(child.GetParentSbjId(), "P1");
    EXPECT_EQ(child.GetSubjectId(), "A12");
}

// Texts of every length up to past the word copies land whole and apart from each other.
TEST(AccountItems, KeepTextsOfEveryLength) {
    std::vector<std::string> lines = Header("BS", "貸借対照表");
    for (size_t size = 0; size <= 40; ++size) {
        const std::string text(size, static_cast<char>('a' + size % 26));
        // Neighbouring lengths use different letters, so bytes spilling from one text into the
        // next would show. Layer 1 keeps the rows siblings, and the "Z" leaves the ID non-empty
        // even at length 0.
        lines.push_back(text + "," + text + ",,1,Z" + text);
    }
    const auto csv = Statement(lines);
    CLCAccountBookListBuilder2 builder;
    std::string name, from, to;
    builder.AnalyzeFinancialStatement(csv, name, from, to);
    // Drops whatever the analysis reported, as its result is ignored too; left in the store, it
    // could reach a later test.
    TakeErrors();
    const auto books = builder.GetAccountBook2();
    ASSERT_EQ(books.front().GetAccountItems2().size(), 41u);
    size_t size = 0;
    for (const auto& item : books.front().GetAccountItems2()) {
        const std::string text(size, static_cast<char>('a' + size % 26));
        EXPECT_EQ(item.GetSubjectName(), text) << size;
        EXPECT_EQ(item.GetSubjectId(), "Z" + text) << size;
        EXPECT_EQ(item.GetContent(), text) << size;
        ++size;
    }
}

// A later B or C2 row overrides the header's value even after an item row. C1 is not repeated, so
// the start date remains the header's.
TEST_F(BuilderTest, TakesHeaderValuesWhereverTheyStand) {
    ASSERT_TRUE(
        Analyze(Header("BS", "貸借対照表") +
                std::vector<std::string>{"x,,T,2,A1", "B,後の名前,,,", "C2,2026-01-01,,,"}));
    EXPECT_EQ(name_, "後の名前");
    EXPECT_EQ(from_, "2024-04-01");
    EXPECT_EQ(to_, "2026-01-01");
}

// In these cases a failed analysis leaves no book at all, unlike a layer error, which keeps the
// tree. A row too short for its columns gives the generic error without a position. A statement
// without items is dropped when another A row follows but kept when it is the last.
TEST_F(BuilderTest, TitleRowsMustStandAfterTheirARowAndNameTheStatement) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        bool result;
        std::string errors;
        std::vector<std::string> kinds;
    } cases[] = {
        {"title on line 6",
         {"A,BS,,,", "B,x,,,", "C1,x,,,", "C2,x,,,", "x,,T,2,A1", "貸借対照表,,,,"},
         false,
         "0006-00001-HCL9710E",
         {}},
        {"title of another statement",
         Header("BS", "損益計算書"),
         false,
         "0005-00001-HCL8030E",
         {}},
        {"unknown kind", Header("XX", "貸借対照表"), false, "0005-00001-HCL8030E", {}},
        {"second statement after its A row",
         Header("BS", "貸借対照表") +
             std::vector<std::string>{"x,,T,2,A1", "A,PL,,,", "損益計算書,,,,", "y,1,1,2,P1"},
         true,
         "",
         {"BS", "PL"}},
        {"a statement without items before another is dropped",
         Header("BS", "貸借対照表") +
             std::vector<std::string>{"A,PL,,,", "損益計算書,,,,", "y,1,1,2,P1"},
         true,
         "",
         {"PL"}},
        {"the last statement is kept without items", Header("BS", "貸借対照表"), true, "", {"BS"}},
        {"an unknown kind after a statement without items has no title of its own",
         Header("BS", "貸借対照表") + std::vector<std::string>{"A,XX,,,", "貸借対照表,,,,"},
         false,
         "0007-00001-HCL8030E",
         {}},
        {"short item row",
         Header("BS", "貸借対照表") + std::vector<std::string>{"x,1,1,2"},
         false,
         "0000-00000-HCL9560E",
         {}},
        {"A row without a kind", {"A"}, false, "0000-00000-HCL9560E", {}},
    };
    for (const auto& c : cases) {
        CLCAccountBookListBuilder2 builder;
        std::string name, from, to;
        const auto csv = Statement(c.lines);
        EXPECT_EQ(builder.AnalyzeFinancialStatement(csv, name, from, to), c.result) << c.what;
        EXPECT_EQ(TakeErrors(), c.errors) << c.what;
        std::vector<std::string> kinds;
        for (const auto& book : builder.GetAccountBook2()) {
            kinds.push_back(book.GetBookTypeID());
        }
        EXPECT_EQ(kinds, c.kinds) << c.what;
    }
}

// An empty amount reads as "0", while an empty string item stays empty. A layer is read from its
// leading digits, so "3a" gives 3 and "ab" gives 0. Type codes are case-sensitive: "T" makes a
// heading, "t" an invalid type.
TEST(AccountItem, ReadsTypeCodeLayerAndContent) {
    struct Case {
        std::vector<std::string> row;
        std::string itemType;
        bool heading;
        int layer;
        std::string content;
    } cases[] = {
        {{"a", "", "1", "3", "X"}, xbrl::kMonetaryItemType, false, 3, "0"},
        {{"a", "", "2", "3a", "X"}, xbrl::kStringItemType, false, 3, ""},
        {{"a", "v", "T", "ab", "X"}, xbrl::kStringItemType, true, 0, "v"},
        {{"a", "", "", "2", "X"}, xbrl::kEmptyItemType, false, 2, ""},
        {{"a", "", "t", "2", "X"}, xbrl::kInvalidItemType, false, 2, ""},
        // Layers past the int range are held to its ends instead of wrapping round (a layer of
        // 2^32 + 2 read as 2 would pass the range rule of layers 2 to 99).
        {{"a", "", "1", "4294967298", "X"}, xbrl::kMonetaryItemType, false, INT_MAX, "0"},
        {{"a", "", "1", "-99999999999", "X"}, xbrl::kMonetaryItemType, false, INT_MIN, "0"},
    };
    for (const auto& c : cases) {
        CLCAccountItem2 item;
        CLCCsvFile csv;
        csv.AppendRow(std::vector<std::string_view>(c.row.begin(), c.row.end()));
        const CLCCsvFile::Row row = csv.GetRow(0);
        // The row number is the caller's: the item reports 9 although the row is the first of its
        // CSV.
        ASSERT_TRUE(item.SetCsvData(&row, 9));
        EXPECT_EQ(item.GetItemType(), c.itemType) << c.row[2];
        EXPECT_EQ(item.IsAbstract(), c.heading) << c.row[2];
        EXPECT_EQ(item.GetLayerNo(), c.layer) << c.row[3];
        EXPECT_EQ(item.GetContent(), c.content) << c.row[2];
        EXPECT_EQ(item.GetRowNo(), 9);
    }
}

}  // namespace
