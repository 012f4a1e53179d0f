// The pass over every line: each kind of layout fault with its line and counts, all of them in
// one pass, and nothing for a sound file.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "CLCLoadResource.h"
#include "QuarvelCheckPrepass.h"

namespace {

constexpr const char* kRow =
    "2,0,,,株式会社北斗商事,5,05,12,15,5,06,04,15,三井住友銀行,神田支店,1500000,,";

struct Case {
    const char* szName;
    std::string strText;
    std::vector<std::pair<std::size_t, std::string>> vecFaults;  // line, message
};

std::vector<Case> Cases() {
    const std::string row = kRow;
    return {
        {"Sound", row + "\r\n" + row + "\r\n", {}},
        {"SoundWithoutLastLineEnd", row + "\r\n" + row, {}},
        {"TrailingEmptyColumns", row + "\r\n" + row + ",,\r\n", {{2, "20列（この様式は18列）"}}},
        {"MissingColumns", "2,0,,,\r\n", {{1, "5列（この様式は18列）"}}},
        {"BlankLines", row + "\n\n" + row + "\n\n", {{2, "空行"}, {4, "空行"}}},
        {"BlankLineOfCommas", row + "\n,,,\n", {{2, "空行"}}},
        {"HeaderRow",
         "区分,金額,摘要\n" + row + "\n",
         {{1, "見出し行（項目名の行）はこの様式に書かない"}}},
        {"UnknownFormatKind", row + "\n9,0,1\n", {{2, "フォーマット区分「9」はこの様式にない"}}},
        {"EveryFaultInOnePass",
         "区分,金額\n" + row + ",\n\n9,0\n" + row + "\n",
         {{1, "見出し行（項目名の行）はこの様式に書かない"},
          {2, "19列（この様式は18列）"},
          {3, "空行"},
          {4, "フォーマット区分「9」はこの様式にない"}}},
    };
}

class QuarvelCheckPrepassTest : public ::testing::TestWithParam<Case> {};

TEST_P(QuarvelCheckPrepassTest, ReportsEachLayoutFaultWithItsLine) {
    QuarvelCheckDefinition definition;
    std::string error;
    ASSERT_TRUE(definition.Load(
        QuarvelCheckDefinition::FileFor(CLCLoadResource().getBundlePath(), "HOI020", "4.0"), "4.0",
        error))
        << error;
    QuarvelCheckCsv csv;
    csv.Parse(GetParam().strText);
    std::vector<std::pair<std::size_t, std::string>> faults;
    for (const QuarvelCheckEntry& entry : QuarvelCheckPrepass::Scan(csv, definition)) {
        EXPECT_FALSE(entry.strFault.empty());
        faults.emplace_back(entry.nLine, entry.strMessage);
    }
    EXPECT_EQ(faults, GetParam().vecFaults);
}

INSTANTIATE_TEST_SUITE_P(Files, QuarvelCheckPrepassTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.szName;
                         });

}  // namespace
