// quarvel-check fix: each family of mechanical faults is corrected in a copy that then conforms;
// what cannot be changed without loss is left alone or refused, and the original is never
// touched.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "CLCLoadResource.h"
#include "QuarvelCheckFixer.h"
#include "QuarvelCheckText.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = fs::path(LUMBRA_TEST_FIXTURES) / "fix";

std::string ReadBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class Fix : public testing::Test {
protected:
    void SetUp() override {
        m_out = fs::temp_directory_path() /
                ("quarvel-check-fix-" + std::to_string(::getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_out);
        fs::create_directories(m_out);
    }
    void TearDown() override { fs::remove_all(m_out); }

    // Runs the command on a fixture into the test's folder; returns the exit status.
    int Run(const std::string& fixture, const fs::path& out, std::string& report) {
        std::ostringstream stream;
        const int status = QuarvelCheckFixer(CLCLoadResource().getBundlePath())
                               .Run((kFixtures / fixture).string(), out.string(), stream, false);
        // A change line wrapped at 80 columns reads as one line again: the break took a space.
        report = stream.str();
        for (std::size_t at = 0; (at = report.find("\n      ", at)) != std::string::npos;) {
            report.replace(at, 7, " ");
        }
        return status;
    }

    fs::path m_out;
};

struct FaultFamily {
    std::string fixture;
    std::string expected;              // the copy as UTF-8 text
    std::vector<std::string> changes;  // lines the report must show
};

TEST_F(Fix, EachFaultFamilyIsCorrectedAndTheCopyConforms) {
    const std::string hoi010 =
        "1,0,三菱ＵＦＪ銀行,丸の内支店,普通預金,0123456,12450300,\r\n"
        "1,0,みずほ銀行,新宿西口支店,当座預金,1234567,3825000,\r\n";
    const FaultFamily families[] = {
        {"HOI010_4.0_utf8_bom.csv", hoi010, {"file: UTF-8 with byte order mark → Windows-31J"}},
        {"HOI010_4.0_utf8_lf.csv",
         hoi010,
         {"file: UTF-8 → Windows-31J", "lines 1-2: line end → CR LF"}},
        {"HOI030_4.0_halfwidth_kana.csv",
         "3,0,ウリカケキン,8010001034518,,カブシキガイシャマルヤマパーツ,"
         "東京都大田区蒲田五丁目１２番３号,3456000,\r\n"
         "3,0,未収入金,,,有限会社さくら物流,埼玉県川口市栄町三丁目４番５号,220000,"
         "ウンチンヘンレイキン\r\n"
         "3,1,,,,,,3676000,合計\r\n",
         {"line 1, column 6 相手先名称（氏名）: \"ｶﾌﾞｼｷｶﾞｲｼｬﾏﾙﾔﾏﾊﾟｰﾂ\" → "
          "\"カブシキガイシャマルヤマパーツ\""}},
        {"HOI050_4.0_separators.csv",
         "5,0,商品,電動工具,120,15800,1896000,\r\n"
         "5,0,製品,ステンレス加工部品,2500.5,820,2050410,\r\n"
         "5,1,,,,,3946410,\r\n",
         {"line 1, column 7 期末現在高: \"1,896,000\" → \"1896000\"",
          "line 2, column 5 数量: \"2,500.5\" → \"2500.5\"",
          "line 2, column 7 期末現在高: \"２０５０４１０\" → \"2050410\""}},
        {"HOI020_4.0_unpadded_dates.csv",
         "2,0,,,株式会社北斗商事,5,05,01,09,5,06,04,15,三井住友銀行,神田支店,1500000,,\r\n"
         "2,1,,,,,,,,,,,,,,1500000,,合計\r\n",
         {"line 1, column 8 振出年月日: \"1\" → \"01\""}},
        {"HOI141_5.0_unpadded_codes.csv",
         "14-1,0,01,,山田　太郎,01,東京都世田谷区桜丘二丁目３番４号,1,12000000,0,12000000,0,0,"
         "0,0\r\n",
         {"line 1, column 3 役職名: \"1\" → \"01\""}},
    };
    for (const FaultFamily& family : families) {
        const std::string before = ReadBytes(kFixtures / family.fixture);
        const fs::path out = m_out / family.fixture;
        std::string report;
        EXPECT_EQ(Run(family.fixture, out, report), 0) << report;
        EXPECT_EQ(QuarvelCheckText::FromWindows31j(ReadBytes(out)), family.expected)
            << family.fixture;
        for (const std::string& change : family.changes) {
            EXPECT_NE(report.find(change), std::string::npos) << change << "\n" << report;
        }
        EXPECT_NE(report.find(out.string() + " (detail2 "), std::string::npos) << report;
        EXPECT_NE(report.find("): conforms"), std::string::npos) << report;
        EXPECT_EQ(ReadBytes(kFixtures / family.fixture), before) << "the original was changed";
    }
}

TEST_F(Fix, ValuesThatCannotBeFixedWithoutLossAreLeftAsTheyAre) {
    // A corporate number one digit short, an amount with a unit, a comma that groups nothing.
    const fs::path out = m_out / "HOI020_4.0_left_alone.csv";
    std::string report;
    EXPECT_EQ(Run("HOI020_4.0_left_alone.csv", out, report), 1);
    EXPECT_EQ(ReadBytes(out), ReadBytes(kFixtures / "HOI020_4.0_left_alone.csv"));
    EXPECT_NE(report.find("0 changes"), std::string::npos) << report;
    EXPECT_NE(report.find("line 1, column 4 法人番号 \"802000107739\""), std::string::npos);
    EXPECT_NE(report.find("line 2, column 16 金額 \"1,50\""), std::string::npos);
}

TEST_F(Fix, CharacterWithoutWindows31jFormIsRefusedWithItsLineAndColumnAndNothingWritten) {
    const fs::path out = m_out / "HOI010_4.0_no_windows31j.csv";
    std::string report;
    EXPECT_EQ(Run("HOI010_4.0_no_windows31j.csv", out, report), 1);
    EXPECT_NE(report.find("line 2, column 4: U+20BB7 𠮷 has no Windows-31J form; nothing written"),
              std::string::npos)
        << report;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(fs::is_empty(m_out)) << "a temporary file was left behind";
}

TEST_F(Fix, FileThatIsNeitherWindows31jNorUtf8IsRefusedWithItsLine) {
    const fs::path in = m_out / "HOI010_4.0.csv";
    std::ofstream(in, std::ios::binary) << "1,0,ok\r\n1,0,\x82\r\n";
    std::ostringstream report;
    EXPECT_EQ(QuarvelCheckFixer(CLCLoadResource().getBundlePath())
                  .Run(in.string(), (m_out / "out.csv").string(), report, false),
              1);
    EXPECT_NE(report.str().find("is neither Windows-31J nor UTF-8 text (line 2); nothing written"),
              std::string::npos)
        << report.str();
    EXPECT_FALSE(fs::exists(m_out / "out.csv"));
}

TEST_F(Fix, HalfwidthKanaThatLooksLikeUtf8IsReadAsWindows31j) {
    // ﾎｼﾐｶ in Windows-31J is CE BC D0 B6, which is also UTF-8 for μж.
    const fs::path out = m_out / "HOI030_4.0_kana_like_utf8.csv";
    std::string report;
    Run("HOI030_4.0_kana_like_utf8.csv", out, report);
    EXPECT_EQ(report.find("UTF-8"), std::string::npos) << report;
    EXPECT_NE(report.find("column 6 相手先名称（氏名）: \"ﾎｼﾐｶ\" → \"ホシミカ\""),
              std::string::npos)
        << report;
    const std::optional<std::string> copy = QuarvelCheckText::FromWindows31j(ReadBytes(out));
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->find("μ"), std::string::npos) << *copy;
    EXPECT_NE(copy->find(",ホシミカ,"), std::string::npos) << *copy;
}

TEST_F(Fix, FileMixingEncodingsIsRefusedNamingALineOfEach) {
    const fs::path out = m_out / "HOI010_4.0_mixed_encodings.csv";
    std::string report;
    EXPECT_EQ(Run("HOI010_4.0_mixed_encodings.csv", out, report), 1);
    EXPECT_NE(report.find("mixes two encodings: line 1 is Windows-31J, line 2 is UTF-8"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("; nothing written"), std::string::npos) << report;
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(Fix, SoundMarkOnWaAndWoStaysAMarkOfItsOwnAndTheFileIsWritten) {
    // ﾜﾞ and ｦﾞ would join into ヷ and ヺ, which Windows-31J has no form for.
    const fs::path out = m_out / "HOI030_4.0_wa_wo_sound_marks.csv";
    std::string report;
    Run("HOI030_4.0_wa_wo_sound_marks.csv", out, report);
    EXPECT_NE(report.find("\"ﾜﾞｲﾝｦﾞｰﾙﾄﾞ\" → \"ワ゛インヲ゛ールド\""), std::string::npos) << report;
    EXPECT_EQ(report.find("nothing written"), std::string::npos) << report;
    const std::optional<std::string> copy = QuarvelCheckText::FromWindows31j(ReadBytes(out));
    ASSERT_TRUE(copy.has_value());
    EXPECT_NE(copy->find(",ワ゛インヲ゛ールド,"), std::string::npos) << *copy;
}

TEST_F(Fix, ExistingOutputIsRefusedAndKept) {
    const fs::path out = m_out / "HOI010_4.0_utf8_lf.csv";
    std::ofstream(out) << "mine";
    std::string report;
    EXPECT_EQ(Run("HOI010_4.0_utf8_lf.csv", out, report), 1);
    EXPECT_NE(report.find("exists already; nothing written"), std::string::npos) << report;
    EXPECT_EQ(ReadBytes(out), "mine");
}

TEST_F(Fix, DefaultOutputIsTheSameNameInAFixedFolderBesideTheInput) {
    const fs::path in = m_out / "HOI010_4.0.csv";
    fs::copy_file(kFixtures / "HOI010_4.0_utf8_lf.csv", in);
    std::ostringstream report;
    EXPECT_EQ(
        QuarvelCheckFixer(CLCLoadResource().getBundlePath()).Run(in.string(), "", report, false), 0)
        << report.str();
    EXPECT_TRUE(fs::is_regular_file(m_out / "fixed" / "HOI010_4.0.csv"));
    // A second run finds the copy and refuses.
    std::ostringstream again;
    EXPECT_EQ(
        QuarvelCheckFixer(CLCLoadResource().getBundlePath()).Run(in.string(), "", again, false), 1);
    EXPECT_NE(again.str().find("exists already"), std::string::npos);
}

TEST(FixCell, EachColumnKindGetsOnlyItsOwnLosslessChanges) {
    QuarvelCheckColumn fullWidth;
    fullWidth.bFullWidth = true;
    QuarvelCheckColumn amount;
    amount.bAmount = true;
    QuarvelCheckColumn decimal;
    decimal.bDecimal = true;
    QuarvelCheckColumn code;
    code.nCodeWidth = 2;
    QuarvelCheckColumn text;  // half-width text such as an account number: nothing applies
    std::string longGrouped = "1";
    for (int i = 0; i < 50000; ++i) {
        longGrouped += ",000";
    }
    // Each conversion is one pass: a million full-width digits once took most of a minute.
    std::string manyFullwidthDigits;
    for (int i = 0; i < 1000000; ++i) {
        manyFullwidthDigits += "７";
    }
    const struct {
        const QuarvelCheckColumn& column;
        std::string value;
        std::string fixed;
    } cases[] = {
        {fullWidth, "ｶﾞｽ ﾊﾟｰｸ｡", "ガス パーク。"},
        {fullWidth, "ﾞ", "゛"},  // a sound mark with nothing to join
        // ヷ and ヺ have no Windows-31J form: the kana and a mark of its own
        {fullWidth, "ﾜﾞｦﾞｳﾞ", "ワ゛ヲ゛ヴ"},
        // letters and digits widened; the comma has no lossless full-width form of its own
        {fullWidth, "1,000", "１,０００"},
        {fullWidth, "株式会社ABC1", "株式会社ＡＢＣ１"},
        {text, "ｶﾞｽ", "ｶﾞｽ"},
        {amount, "1,234,567", "1234567"},
        {amount, "-1,234", "-1234"},
        {amount, "－１，２３４", "-1234"},
        {amount, "1,23", "1,23"},
        {amount, "12,34,567", "12,34,567"},
        {amount, "2800000円", "2800000円"},
        {amount, "1.5", "1.5"},
        // a first group of 0 groups nothing: a decimal comma or a list
        {amount, "0,750", "0,750"},
        {amount, "-0,750,000", "-0,750,000"},
        {decimal, "0,750", "0,750"},
        {amount, manyFullwidthDigits, std::string(1000000, '7')},
        // far longer than any amount: left alone (the pattern's matcher recurses once per group
        // and overflowed the stack on this)
        {amount, longGrouped, longGrouped},
        {decimal, "２，５００．５", "2500.5"},
        {decimal, "1,234.125", "1234.125"},
        {code, "1", "01"},
        {code, "01", "01"},
        {code, "123", "123"},
        {code, "A", "A"},
        {code, "", ""},
        {text, "1", "1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuarvelCheckFixer::FixCell(c.column, c.value), c.fixed) << c.value;
    }
}

}  // namespace
