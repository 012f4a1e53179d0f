// The check tree built from a definition: which report checks a record, total rows first, and
// which items run on which rows.
#include <gtest/gtest.h>

#include <string>

#include "CLCDOMParser.h"
#include "CLCUtility.h"
#include "DatTestSupport.h"
#include "DetailAccountTitle/CLCDatDefinition.h"
#include "DetailAccountTitle/CLCDatFailure.h"
#include "DetailAccountTitle/CLCDatXMLDefDate.h"
#include "DetailAccountTitle/CLCDatXMLDefKubun.h"
#include "DetailAccountTitle/CLCDatXMLDefNormal.h"
#include "DetailAccountTitle/CLCDatXMLDefineNode.h"

namespace {

class DefinitionTest : public dattest::EngineTest {
protected:
    // Reads the CSV, builds the tree and runs the checks; the result of the checks.
    int Check(const std::string& csv, uint16_t typeCase) {
        EXPECT_EQ(ReadCsv(csv, typeCase, "definition_vld.xml"), 0) << Errors();
        CLCDatDefinition* definition = CLCDatConvertInfo::instance()->GetDefinition();
        EXPECT_EQ(definition->CreateValidDefinition(Csv()->GetFormatKubun(), m_parser.get()), 0);
        return definition->ValidateCsv(Csv());
    }
};

struct TreeCase {
    const char* name;
    std::string csv;
    uint16_t typeCase;
    std::string expectedErrors;
};

class TreeTest : public DefinitionTest, public testing::WithParamInterface<TreeCase> {};

TEST_P(TreeTest, ReportsTheExpectedEntries) {
    const TreeCase& c = GetParam();
    EXPECT_EQ(Check(c.csv, c.typeCase), c.expectedErrors.empty() ? 0 : -1) << c.name;
    EXPECT_EQ(Errors(), c.expectedErrors) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TreeTest,
    testing::Values(
        TreeCase{"conforming", "A1,0,12,x\r\nA1,1,12,\r\n", TYPECASE_DETAIL2, ""},
        // Roots match by substring in ascending id order: A1 checks the records of A10.
        TreeCase{"A1 checks A10", "A1,0,1,x\r\nA10,0,abc,x\r\n", TYPECASE_DETAIL2,
                 "2-00003-HCL9620E"},
        // A failing total row ends the whole check before the detail rows are checked.
        TreeCase{"total rows first", "A1,0,x1,x\r\nA1,1,5,y\r\n", TYPECASE_DETAIL2,
                 "2-00004-HCL9610E"},
        TreeCase{"every detail row is checked", "A1,0,x1,x\r\nA1,0,x2,\r\n", TYPECASE_DETAIL2,
                 "1-00003-HCL9620E,2-00003-HCL9620E,2-00004-HCL9210E"},
        // An outer element without a positive column is ignored: the check always applies.
        TreeCase{"outer with column 0", "A1,0,1,\r\n", TYPECASE_DETAIL2, "1-00004-HCL9210E"},
        TreeCase{"report without items", "E,0\r\n", TYPECASE_APPENDED, ""},
        // Return schedules run every item whatever its row kind; a "valid" with column 0
        // checks its item's column.
        TreeCase{"return schedule runs all items", "A1,2,1,x\r\n", TYPECASE_APPENDED,
                 "1-00002-HCL9620E,1-00004-HCL9610E"}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(DefinitionTest, TypeAttributeChoosesTheNodeClass) {
    ASSERT_EQ(Check("A1,0,1,x\r\n", TYPECASE_DETAIL2), 0);
    const auto& roots = CLCDatConvertInfo::instance()->GetDefinition()->GetRoots();
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0]->GetName(), "HOI999");
    EXPECT_EQ(roots[0]->GetId(), "A1");
    const auto& items = roots[0]->GetChildren();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_TRUE(dynamic_cast<CLCDatXMLDefNormal*>(items[0].get()));
    EXPECT_TRUE(dynamic_cast<CLCDatXMLDefKubun*>(items[1].get()));
    EXPECT_TRUE(dynamic_cast<CLCDatXMLDefDate*>(items[2].get()));
    EXPECT_EQ(items[2]->GetColumn(), 3);
    EXPECT_EQ(items[2]->GetMeisaiGoukei(), "1");
}

TEST_F(DefinitionTest, EmptyFormatKindMapBuildsNothing) {
    CLCDatDefinition definition;
    CLCDOMParser parser;
    EXPECT_EQ(definition.CreateValidDefinition({}, &parser), -1);
    EXPECT_THROW(definition.ValidateCsv(nullptr), CLCDatFailure);
}

}  // namespace

namespace {

// Column attributes of a definition's items, valid checks and outer conditions: a number out of
// the int range, or not a number, is a broken definition (the node is not made) instead of a
// column that wraps round.
TEST(DefinitionNumbers, ColumnsOutOfRangeBreakTheDefinition) {
    const struct {
        const char* item;
        bool made;
    } cases[] = {
        {R"(<item id="a" column="3"><valid id="empty" column="2"/></item>)", true},
        {R"(<item id="a"><valid id="empty"/></item>)", true},
        {R"(<item id="a" column="-2147483648"/>)", true},
        {R"(<item id="a" column="-2147483649"/>)", false},
        {R"(<item id="a" column="99999999999999999999"/>)", false},
        {R"(<item id="a" column="3"><valid id="empty" column="2147483648"/></item>)", false},
        {R"(<item id="a" column="3"><valid id="empty" column="x2"/></item>)", false},
        {R"(<item id="a" column="3"><valid id="empty"><outer id="exist" column="1e9"/></valid></item>)",
         false},
    };
    for (const auto& c : cases) {
        CLCDOMParser parser;
        ASSERT_TRUE(parser.Initialize());
        const std::string text = std::string("<report>") + c.item + "</report>";
        ASSERT_TRUE(parser.Parse(text.c_str(), "definition", "UTF-8"));
        ASSERT_EQ(parser.MoveFirstChild(), 0);
        EXPECT_EQ(CLCDatXMLDefineNode::CreateNode(&parser) != nullptr, c.made) << c.item;
        parser.Terminate();
        CLCUtility::ClearErrorInfo();
    }
}

}  // namespace
