// The check items: each validator's own test, parameter errors, the message override, the
// condition items with and without "nomsg", and the argument tables.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DatTestSupport.h"
#include "DetailAccountTitle/CLCDatFailure.h"
#include "DetailAccountTitle/CLCDatValidItem.h"
#include "DetailAccountTitle/CLCDatValidRange.h"
#include "DetailAccountTitle/CLCDatValidator.h"

namespace {

using dattest::EngineTest;

// Counts copies of text, not bytes: Repeat("漢", 30) is 30 characters but more than 30 bytes. The
// charlength cases with a max of 30 rely on this to show that the limit counts characters. A times
// of zero or less gives an empty string.
std::string Repeat(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// One call of a check item: value, min and max go to CreateItem as the definition's parameters,
// input goes to _validate, and expected is what _validate returns, 0 for a pass.
struct ItemCase {
    std::string id;
    std::string value;
    std::string min;
    std::string max;
    std::string input;
    CLCDatMessage_t expected;
};

// GoogleTest finds this operator by argument-dependent lookup, so it has to stay in the namespace
// of ItemCase. Without it a failing parameter is printed as raw bytes.
std::ostream& operator<<(std::ostream& os, const ItemCase& c) {
    return os << c.id << "(" << c.value << "," << c.min << "," << c.max << ") on '" << c.input
              << "'";
}

class ItemTest : public EngineTest, public testing::WithParamInterface<ItemCase> {};

// Calls _validate directly, so no CSV, cell position or outer condition takes part and nothing but
// the item's own rule decides. The ASSERT_TRUE ends the test before a null item, the result of an
// unknown id, is dereferenced.
TEST_P(ItemTest, ValidatesTheValue) {
    const ItemCase& c = GetParam();
    auto item = CLCDatValidItem::CreateItem(0, c.id, c.value, c.min, c.max, 0);
    ASSERT_TRUE(item) << c;
    EXPECT_EQ(item->_validate(c.input), c.expected) << c;
}

const std::string k15Digits = "123456789012345";

// The failure number depends on the item: 1 for exist, 19 for empty, 13 for korinstring, 25 for
// extension and 20 for the others here. An empty input passes alnum. The value of contain is a
// blank-separated list whose entries must match whole, so "0 1" takes "1" but not "01". The
// extension is compared without regard to case and only at the end of the name, so "a.csv.txt"
// fails.
INSTANTIATE_TEST_SUITE_P(
    Characters, ItemTest,
    testing::Values(
        ItemCase{"alnum", "", "", "", "0123", 0}, ItemCase{"alnum", "", "", "", "A1", 20},
        ItemCase{"alnum", "", "", "", "", 0}, ItemCase{"alnum2", "", "", "", "A-1 z", 0},
        ItemCase{"alnum2", "", "", "", "\xE3\x81\x82", 20},
        ItemCase{"alnum3", "", "", "", "03-1234", 0},
        ItemCase{"alnum3", "", "", "", "03-12-34", 20}, ItemCase{"exist", "", "", "", "", 1},
        ItemCase{"exist", "", "", "", "x", 0}, ItemCase{"empty", "", "", "", "", 0},
        ItemCase{"empty", "", "", "", "x", 19}, ItemCase{"multibyte", "", "", "", "全角", 0},
        ItemCase{"multibyte", "", "", "", "全a", 20},
        ItemCase{"korinstring", "", "", "", "あ①漢", 0},
        ItemCase{"korinstring", "", "", "", "\xEF\xBD\xB1", 13},
        ItemCase{"charlength", "", "", "30", Repeat("漢", 30), 0},
        ItemCase{"charlength", "", "", "30", Repeat("漢", 31), 20},
        ItemCase{"contain", "0 1", "", "", "1", 0}, ItemCase{"contain", "0 1", "", "", "01", 20},
        ItemCase{"extension", ".csv", "", "", "a.CSV", 0},
        ItemCase{"extension", ".csv", "", "", "a.csv.txt", 25},
        ItemCase{"extension", ".csv", "", "", "a", 25}));

// Amounts are an optional minus and digits; quantities and rates digits with at most one point
// between two digits. Malformed numbers that once passed are refused.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ItemTest,
    testing::Values(
        ItemCase{"number", "", "", "", "-12", 0}, ItemCase{"number", "", "", "", "0", 0},
        ItemCase{"number", "", "", "", "", 0}, ItemCase{"number", "", "", "", "-", 20},
        ItemCase{"number", "", "", "", "+", 20}, ItemCase{"number", "", "", "", "+12", 20},
        ItemCase{"number", "", "", "", "1-2", 20}, ItemCase{"number", "", "", "", "--1", 20},
        ItemCase{"number", "", "", "", "1.5", 20}, ItemCase{"decimal", "", "", "", "12", 0},
        ItemCase{"decimal", "", "", "", "0.125", 0}, ItemCase{"decimal", "", "", "", "", 0},
        ItemCase{"decimal", "", "", "", "1.2.3", 20}, ItemCase{"decimal", "", "", "", ".", 20},
        ItemCase{"decimal", "", "", "", "1.", 20}, ItemCase{"decimal", "", "", "", ".5", 20},
        ItemCase{"decimal", "", "", "", "+", 20}, ItemCase{"decimal", "", "", "", "+1", 20},
        ItemCase{"decimal", "", "", "", "-1.5", 20}, ItemCase{"decimal", "", "", "", "1a", 20}));

// With max 16, sixteen characters pass only when one of them is the minus: 15 digits with a minus
// pass, 16 digits fail. With max 3, three plain digits pass. With max 15.2, the minus counts
// towards the integer part, so "-12345678901234.1" has 15 bytes before the point and passes, while
// 15 plain digits before the point fail. "1.123" fails for its third decimal.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ItemTest,
    testing::Values(ItemCase{"length", "13", "", "", "1234567890123", 0},
                    ItemCase{"length", "13", "", "", "123456789012", 20},
                    ItemCase{"length", "", "", "16", k15Digits, 0},
                    ItemCase{"length", "", "", "16", k15Digits + "6", 20},
                    ItemCase{"length", "", "", "16", "-" + k15Digits, 0},
                    ItemCase{"length", "", "", "3", "123", 0},
                    ItemCase{"length", "", "", "3", "1234", 20},
                    ItemCase{"length", "", "", "15.2", "1234567890123.12", 0},
                    ItemCase{"length", "", "", "15.2", k15Digits + ".1", 20},
                    ItemCase{"length", "", "", "15.2", "-12345678901234.1", 0},
                    ItemCase{"length", "", "", "15.2", "1.123", 20},
                    // A "max" of p.q lets an integer of p bytes through only with a sign.
                    ItemCase{"length", "", "", "3.1", "123", 20},
                    ItemCase{"length", "", "", "3.1", "-12", 0}));

// Both bounds belong to the range: -5 passes for -5 to -1, and 1 passes range2 for 0.5 to 1. "1e2"
// fails although its value would be 100, because the exponent form is not taken as a number.
// "0.99" and "10.01" show that the comparison does not cut off decimals.
INSTANTIATE_TEST_SUITE_P(Ranges, ItemTest,
                         testing::Values(ItemCase{"range", "", "0", "100", "+50", 0},
                                         ItemCase{"range", "", "0", "100", "50.5", 0},
                                         ItemCase{"range", "", "0", "100", "101", 20},
                                         ItemCase{"range", "", "0", "100", "1e2", 20},
                                         ItemCase{"range", "", "1", "10", "1.0", 0},
                                         ItemCase{"range", "", "1", "10", "0.99", 20},
                                         ItemCase{"range", "", "1", "10", "10.01", 20},
                                         ItemCase{"range", "", "-5", "-1", "-5", 0},
                                         ItemCase{"range2", "", "0.5", "1", "1", 0},
                                         ItemCase{"range2", "", "0.5", "1", "0.4", 20}));

// CreateItem accepts these parameters, and the fault shows only when _validate first uses them, as
// an exception instead of a message number. Refused are a missing parameter, length with both a
// value and a max, a minimum above the maximum, a bound that is no number and an unknown existpath
// kind. The range inputs are valid numbers, so the exception comes from the parameters and not
// from the input.
TEST(ValidItemParameters, UnusableDefinitionParametersRaiseTheFailureValue) {
    const struct {
        const char* id;
        const char* value;
        const char* min;
        const char* max;
        const char* input;
    } cases[] = {
        {"charlength", "", "", "", "x"},    {"contain", "", "", "", "x"},
        {"extension", " ", "", "", "x"},    {"length", "", "", "", "x"},
        {"length", "2", "", "2", "x"},      {"range", "", "", "10", "5"},
        {"range", "", "10", "1", "5"},      {"range", "", "1", "x", "5"},
        {"existpath", "dir3", "", "", "x"}, {"range", "", "1.5", "0.5", "1.0"},
    };
    for (const auto& c : cases) {
        auto item = CLCDatValidItem::CreateItem(0, c.id, c.value, c.min, c.max, 0);
        ASSERT_TRUE(item) << c.id;
        EXPECT_THROW(item->_validate(c.input), CLCDatFailure) << c.id << " " << c.input;
    }
}

// Ids are matched with case, so "Alnum" is unknown although "alnum" exists. The result is a null
// pointer and no exception, so a caller has to test it before use.
TEST(ValidItemParameters, UnknownIdCreatesNothing) {
    EXPECT_FALSE(CLCDatValidItem::CreateItem(0, "Alnum", "", "", "", 0));
    EXPECT_FALSE(CLCDatValidItem::CreateItem(0, "", "", "", "", 0));
}

// The result is 0 for equal, 1 when the first number is smaller, 2 when it is larger and -1 when
// the first text is empty. So -1.5 against -1.2 gives 1.
TEST(ValidRange, CompareDoubleDecidesEqualDoublesOnTheText) {
    EXPECT_EQ(CLCDatValidRange::CompareDouble("", "1"), -1);
    EXPECT_EQ(CLCDatValidRange::CompareDouble("1.0", "1"), 0);
    EXPECT_EQ(CLCDatValidRange::CompareDouble("0.99", "1"), 1);
    EXPECT_EQ(CLCDatValidRange::CompareDouble("-1.5", "-1.2"), 1);
    EXPECT_EQ(CLCDatValidRange::CompareDouble("2", "1.5"), 2);
    // Beyond the precision of a double the texts decide.
    EXPECT_EQ(CLCDatValidRange::CompareDouble("1.00000000000000000001", "1"), 2);
    // Both texts become the double -1, so the digits decide. For negative numbers the longer
    // fraction means the smaller value, which is why this gives 1 where the positive pair above
    // gives 2.
    EXPECT_EQ(CLCDatValidRange::CompareDouble("-1.00000000000000000001", "-1"), 1);
}

// The kind file refuses an empty file with 3, the same number as a missing one, while an empty
// path gives 4. The kind dir1 wants the path itself to be a folder. For dir2 it is enough that the
// parent folder exists, so "not-yet.csv" passes without being there.
TEST_F(EngineTest, ExistpathChecksFilesAndFolders) {
    const std::string file = m_dir.WriteBytes("a.csv", "x");
    const std::string emptyFile = m_dir.WriteBytes("empty.csv", "");
    const struct {
        const char* kind;
        std::string path;
        CLCDatMessage_t expected;
    } cases[] = {
        {"file", file, 0},
        {"file", emptyFile, 3},
        {"file", m_dir.str() + "/missing.csv", 3},
        {"file", "", 4},
        {"dir1", m_dir.str(), 0},
        {"dir1", file, 4},
        {"dir2", m_dir.str() + "/not-yet.csv", 0},
        {"dir2", m_dir.str() + "/no/such.csv", 4},
    };
    for (const auto& c : cases) {
        auto item = CLCDatValidItem::CreateItem(-1, "existpath", c.kind, "", "", 0);
        EXPECT_EQ(item->_validate(c.path), c.expected) << c.kind << " " << c.path;
    }
}

// A record read in simple mode, for the cell checks.
class CellCheckTest : public EngineTest {
protected:
    // ASSERT_EQ returns only from Load, not from the calling test, so after a failed parse the
    // test goes on and reports further failures.
    void Load(const std::string& text) { ASSERT_EQ(m_csv.ParseSimply(text), 0); }
    std::unique_ptr<CLCDatValidItem> Item(int64_t column, const char* id,
                                          const char* message = "") {
        // The message code is turned into an index here. With the default empty code the item
        // reports its own message.
        return CLCDatValidItem::CreateItem(column, id, "", "", "", DatMsgIndexOfCode(message));
    }
    // An empty noMsg leaves SetNoMsg uncalled, which stands for a definition without the
    // attribute. "1" makes the condition silent.
    std::unique_ptr<CLCDatValidItem> Condition(int64_t column, const char* id, const char* noMsg) {
        auto item = CLCDatValidItem::CreateItem(column, id, "", "", "", 0);
        if (*noMsg != '\0')
            item->SetNoMsg(noMsg);
        return item;
    }
    // Checks work on this object through a pointer and can change it: range writes a passing value
    // back into its cell.
    CLCDatCsvFile m_csv;
};

// A known code replaces the item's own, while HCL0000E does not and HCL9210E is reported instead.
// The expected text is not in the order of the calls: HCL9620E is raised first but listed second.
TEST_F(CellCheckTest, MessageOfTheDefinitionReplacesTheItemsOwnCode) {
    Load("A,,x\n");
    EXPECT_EQ(Item(1, "exist", "HCL9620E")->ValidateCsv(&m_csv, 0, -1), -1);
    EXPECT_EQ(Item(1, "exist", "HCL0000E")->ValidateCsv(&m_csv, 0, -1), -1);
    EXPECT_EQ(Errors(), "0001-00002-HCL9210E,0001-00002-HCL9620E");
}

// Reported positions are one more than the indexes passed in, so row 0 becomes 0001 and column -1
// becomes 00000.
TEST_F(CellCheckTest, ItemWithoutColumnReadsAnEmptyCellAndReportsColumnZero) {
    Load("A,b\n");
    EXPECT_EQ(Item(-1, "exist")->ValidateCsv(&m_csv, 0, -1), -1);
    EXPECT_EQ(Errors(), "0001-00000-HCL9210E");
}

TEST_F(CellCheckTest, SilentConditionThatFailsMakesTheCheckNotApply) {
    // "exist" on column 3 applies only while column 2 is empty.
    Load("A,filled,\nA,,\n");
    auto item = Item(2, "exist");
    item->AddOuterItem(Condition(1, "empty", "1"));
    EXPECT_EQ(item->ValidateCsv(&m_csv, 0, -1), 0);
    EXPECT_EQ(Errors(), "");
    // The same item goes on to the next row, so a condition that failed on row 0 must leave
    // nothing behind. Here the condition holds, exist runs on the empty cell and reports column 3.
    EXPECT_EQ(item->ValidateCsv(&m_csv, 1, -1), -1);
    EXPECT_EQ(Errors(), "0002-00003-HCL9210E");
}

TEST_F(CellCheckTest, ConditionWithoutNomsgReportsItselfAndTheCheckStillRuns) {
    Load("A,filled,\n");
    auto item = Item(2, "exist");
    item->AddOuterItem(Condition(1, "empty", ""));
    EXPECT_EQ(item->ValidateCsv(&m_csv, 0, -1), -1);
    EXPECT_EQ(Errors(), "0001-00002-HCL9610E,0001-00003-HCL9210E");

    // The check passing on its own still fails because of the condition.
    CLCUtility::ClearErrorInfo();
    // This second record is added behind the first, which is why the next check asks for row 1 and
    // the error names record 0002.
    Load("A,filled,x\n");
    EXPECT_EQ(item->ValidateCsv(&m_csv, 1, -1), -1);
    EXPECT_EQ(Errors(), "0002-00002-HCL9610E");
}

TEST_F(CellCheckTest, RangeStoresAPassingValueWithoutItsPlus) {
    Load("A,+50,+500,+\n");
    for (int64_t column : {1, 2, 3}) {
        auto item = CLCDatValidItem::CreateItem(column, "range", "", "0", "100", 0);
        // The result is dropped because two of the three columns are meant to fail. The error list
        // at the end shows which ones.
        item->ValidateCsv(&m_csv, 0, -1);
    }
    EXPECT_EQ(m_csv.GetItem(0, 1), "50");
    EXPECT_EQ(m_csv.GetItem(0, 2), "+500");  // failed: unchanged
    EXPECT_EQ(m_csv.GetItem(0, 3), "+");     // a lone sign fails the number test
    EXPECT_EQ(Errors(), "0001-00003-HCL9620E,0001-00004-HCL9620E");
}

// A missing CSV is told apart from a failed check: it throws, while a failed check returns -1 and
// adds an error entry.
TEST_F(CellCheckTest, MissingCsvRaisesTheFailureValue) {
    EXPECT_THROW(Item(0, "exist")->ValidateCsv(nullptr, 0, -1), CLCDatFailure);
}

// A value can break several rules but gets one entry: "a.txt" is also a missing file, yet only its
// extension is reported. For ARGVALID_CSVWRITE neither the file nor its folder "new" is created
// beforehand, and the upper-case extension passes. These errors belong to no cell, so row and
// column are zero.
TEST_F(EngineTest, ArgumentTablesStopAtTheFirstFailure) {
    const std::string csv = m_dir.WriteBytes("HOI010_4.0.csv", "1,0\r\n");
    const struct {
        CLCDatArgValid_t kind;
        std::string value;
        std::string expected;
    } cases[] = {
        {ARGVALID_CSV, "", "0000-00000-HCL9210E"},
        {ARGVALID_CSV, m_dir.str() + "/a.txt", "0000-00000-HCL9370E"},
        {ARGVALID_CSV, m_dir.str() + "/missing.csv", "0000-00000-HCL9230E"},
        {ARGVALID_CSV, csv, ""},
        {ARGVALID_PROPFOLDER, "", "0000-00000-HCL9950E"},
        {ARGVALID_PROPFOLDER, m_dir.str() + "/none", "0000-00000-HCL9240E"},
        {ARGVALID_CSVWRITE, "", "0000-00000-HCL9210E"},
        {ARGVALID_CSVWRITE, m_dir.str() + "/out", "0000-00000-HCL9370E"},
        {ARGVALID_CSVWRITE, m_dir.str() + "/new/OUT.CSV", ""},
    };
    for (const auto& c : cases) {
        // Errors pile up across calls, so without this each case would also see the entries of the
        // cases before it.
        CLCUtility::ClearErrorInfo();
        CLCDatValidator validator;
        validator.Initialize(c.kind, static_cast<const char*>(nullptr));
        EXPECT_EQ(validator.Validate(c.value, 9999, c.kind), c.expected.empty() ? 0 : -1)
            << c.kind << " " << c.value;
        EXPECT_EQ(Errors(), c.expected) << c.kind << " " << c.value;
    }
    CLCDatValidator validator;
    // 4 names no argument table, and Initialize refuses it by throwing before Validate can be
    // reached.
    EXPECT_THROW(validator.Initialize(4, static_cast<const char*>(nullptr)), CLCDatFailure);
}

}  // namespace
