// Record layouts turned into definitions: each mistake of a layout with its line and message; the
// layouts of shipped forms give definitions that judge files as the shipped ones do.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "CLCLoadResource.h"
#include "CLICsvConvXML.h"
#include "QuarvelCheckLayout.h"
#include "QuarvelCheckUserForms.h"

namespace fs = std::filesystem;

namespace {

// Feeds layout texts to QuarvelCheckLayout and checks both outcomes: the problems of a refused
// layout, and the definition XML and sample CSV of an accepted one. Refusals go through Problems.
// The comparison with the shipped definitions builds an overlay bundle from two layouts, then has
// Verdict check each file twice, once with the environment pointing at the shipped bundle and once
// at the overlay. That setting belongs to the whole process, so BundleSwitch puts the first path
// back at the end.
const fs::path kSource(LUMBRA_SOURCE_DIR);

constexpr const char* kForm =
    "report id,HOI010\nversion,4.0\nrows per page,23\npage numbers,yes\n"
    "sheet,column,item name,kind,width,decimals,total row,required\n";

// One broken layout and the first problem it must give. nLine counts from 1 over the whole text;
// szMessage is only the beginning of the message.
struct Mistake {
    const char* szName;
    std::string strLayout;
    std::size_t nLine;
    const char* szMessage;
};

// Expects the refusal itself, so callers need only look at the list. A failure here does not stop
// the test, so the list may come back empty and callers check its size before indexing.
std::vector<QuarvelCheckLayoutProblem> Problems(const std::string& text) {
    QuarvelCheckLayout layout;
    std::vector<QuarvelCheckLayoutProblem> problems;
    EXPECT_FALSE(layout.Read(text, problems));
    return problems;
}

TEST(QuarvelCheckLayout, EachMistakeIsReportedWithItsLine) {
    const std::string good = "1,3,金融機関名,full-width,11,,no,yes\n";
    const Mistake mistakes[] = {
        {"unknown kind", std::string(kForm) + "1,3,金融機関名,kanji,11,,no,yes\n", 6,
         "unknown kind \"kanji\""},
        {"width above the kind's", std::string(kForm) + "1,3,期末現在高,amount,17,,yes,yes\n", 6,
         "width \"17\" is out of range for amount: 1 to 16"},
        {"width missing", std::string(kForm) + "1,3,摘要,full-width,,,no,no\n", 6,
         "width \"\" is out of range for full-width"},
        {"registration number not 13", std::string(kForm) + "1,3,登録番号,number,12,,no,no\n", 6,
         "width \"12\" is out of range for number: 13"},
        {"decimals on text", std::string(kForm) + "1,3,摘要,full-width,10,2,no,no\n", 6,
         "only a decimal column has decimals"},
        {"decimal without decimals", std::string(kForm) + "1,3,数量,decimal,10,,no,no\n", 6,
         "decimals \"\" is out of range: 1 to 6"},
        {"duplicate column", std::string(kForm) + good + "1,3,支店名,full-width,11,,no,no\n", 7,
         "column 3 of sheet 1 is given twice (first on line 6)"},
        {"gap", std::string(kForm) + good + "1,6,口座番号,half-width,14,,no,no\n", 7,
         "sheet 1 has no column 4 to 5: its columns run without gaps from column 3"},
        {"row kind's column", std::string(kForm) + "1,2,金融機関名,full-width,11,,no,yes\n", 6,
         "column 2 holds the row kind: the items of sheet 1 start at column 3"},
        {"report id not accepted",
         "report id,HOI999\nversion,4.0\nsheet,column,item name,kind,width,decimals,total "
         "row,required\n" +
             good,
         1, "report id \"HOI999\" is not one the library accepts"},
        {"version not accepted",
         "report id,HOI010\nversion,9.0\nsheet,column,item name,kind,width,decimals,total "
         "row,required\n" +
             good,
         2, "version \"9.0\" of HOI010 is not one the library accepts (2.0, 3.0, 4.0)"},
        {"no header", "report id,HOI010\nversion,4.0\n" + good, 3,
         "the header line \"sheet,column,item name,kind,width,decimals,total row,required\" is "
         "missing"},
        {"unknown form line", "pages,3\n" + std::string(kForm) + good, 1, "unknown line \"pages\""},
        {"short row", std::string(kForm) + "1,3,金融機関名,full-width,11\n", 6,
         "a column's row has 8 cells, this one 5"},
        {"total row on a return schedule",
         "report id,HOB800\nversion,16.0\nsheet,column,item name,kind,width,decimals,total "
         "row,required\n0801-3,2,銘柄,full-width,30,,yes,\n",
         4, "a return schedule has no total rows"},
        {"year without era", std::string(kForm) + "1,3,日付,date-Y,,,no,no\n", 6,
         "a date part without its era"},
        {"era without year",
         std::string(kForm) + "1,3,日付,date-E,,,no,no\n1,4,摘要,full-width,5,,no,no\n", 6,
         "a date needs at least its era and its year"},
        {"unless names a missing column",
         std::string(kForm) + "1,3,振出人,full-width,30,,no,unless 4 9\n"
                              "1,4,法人番号,number,,,no,no\n",
         6, "unless names column 9, which sheet 1 does not have"},
        {"page numbers without rows per page",
         "report id,HOI010\nversion,4.0\npage numbers,yes\nsheet,column,item name,kind,width,"
         "decimals,total row,required\n" +
             good,
         3, "page numbers need the rows per page"},
        {"required not yes or no", std::string(kForm) + "1,3,金融機関名,full-width,11,,no,maybe\n",
         6, "required must be yes, no or \"unless\" and columns"},
    };
    for (const Mistake& mistake : mistakes) {
        const auto problems = Problems(mistake.strLayout);
        // Only the first problem is compared, and ASSERT guards that index. It also ends the test,
        // so the cases after an empty list are not tried.
        ASSERT_FALSE(problems.empty()) << mistake.szName;
        EXPECT_EQ(problems[0].nLine, mistake.nLine) << mistake.szName;
        // With position 0, rfind can match only at the start, so this is a prefix test and the
        // message may go on after the expected part.
        EXPECT_EQ(problems[0].strMessage.rfind(mistake.szMessage, 0), 0u)
            << mistake.szName << ": " << problems[0].strMessage;
    }
}

TEST(QuarvelCheckLayout, EveryProblemOfALayoutIsListed) {
    const auto problems = Problems(std::string(kForm) +
                                   "1,3,金融機関名,kanji,11,,no,yes\n"
                                   "1,4,支店名,full-width,1001,,no,no\n"
                                   "1,5,種類,full-width,10,,sometimes,no\n");
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0].nLine, 6u);
    EXPECT_EQ(problems[1].nLine, 7u);
    EXPECT_EQ(problems[2].nLine, 8u);
}

// The verdict and entries of one file checked with the bundle in QUARVEL_BUNDLE_PATH.
std::string Verdict(const fs::path& csv) {
    CLICsvConvXML library;
    const auto record = library.CsvCheckToDetailAccountTitle2(csv.c_str(), "4.0");
    // The entries are joined to the result, so two bundles agree only if they report the same
    // details too. A null record gets a text of its own instead of being dereferenced.
    return record ? record->Result + " " + record->DetailErrorInfo : "no record";
}

// Saves the bundle path on construction and sets it again on destruction, even when a failed
// ASSERT leaves the test early. Construct it before the first Use, or it saves the path switched
// to.
class BundleSwitch {
public:
    BundleSwitch() : m_strSaved(CLCLoadResource().getBundlePath()) {}
    ~BundleSwitch() { Use(m_strSaved); }
    static void Use(const std::string& bundle) {
        setenv(CLCLoadResource::kEnvironmentVariable, bundle.c_str(), 1);
    }
    const std::string& Shipped() const { return m_strSaved; }

private:
    std::string m_strSaved;
};

TEST(QuarvelCheckLayout, ShippedFormsLayoutsGiveDefinitionsThatJudgeAsTheShippedOnes) {
    BundleSwitch bundles;
    std::vector<QuarvelCheckUserForm> defined;
    for (const char* name : {"HOI010_4.0_layout.csv", "HOI020_4.0_layout.csv"}) {
        QuarvelCheckLayout layout;
        std::vector<QuarvelCheckLayoutProblem> problems;
        std::ifstream in(kSource / "samples" / "layouts" / name, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        // The message, and with it problems[0], is evaluated only when Read fails; it counts on a
        // refused layout having listed a problem.
        ASSERT_TRUE(layout.Read(text, problems)) << name << ": " << problems[0].strMessage;
        QuarvelCheckUserForm form;
        form.strReportId = layout.ReportId();
        form.strVersion = layout.Version();
        form.strInBundle = layout.DefinitionPathInBundle();
        form.strBytes = layout.DefinitionXml();
        form.bShadowsShipped = true;
        std::size_t line = 0;
        EXPECT_EQ(
            QuarvelCheckUserForms::Check(form.strBytes, form.strReportId, form.strVersion, line),
            "");
        defined.push_back(form);
    }
    QuarvelCheckOverlay overlay;
    std::string error;
    // ASSERT, because without an assembled overlay the comparisons below would have no second
    // bundle to use.
    ASSERT_TRUE(overlay.Assemble(bundles.Shipped(), defined, true, error)) << error;

    // Conforming samples, content errors, dates, totals, pages and widths of both forms.
    const fs::path files[] = {
        kSource / "samples/detail/HOI010_4.0.csv",
        kSource / "samples/detail/HOI020_4.0_content-errors.csv",
        kSource / "samples/forms/HOI010_4.0.csv",
        kSource / "samples/forms/HOI020_4.0.csv",
        kSource / "Quarvel/tests/fixtures/forms/HOI010_4.0_total_with_bank.csv",
        kSource / "Quarvel/tests/fixtures/forms/HOI010_4.0_long_bank_name.csv",
        kSource / "Quarvel/tests/fixtures/forms/HOI010_4.0_page_overflow.csv",
        kSource / "Quarvel/tests/fixtures/forms/HOI010_4.0_trailing_comma.csv",
        kSource / "Quarvel/tests/fixtures/forms/HOI020_4.0_impossible_date.csv",
        kSource / "Quarvel/tests/fixtures/hostile/HOI010_4.0_full_page_with_total.csv",
        kSource / "Quarvel/tests/fixtures/hostile/HOI020_4.0_heisei_30_11_04.csv",
        kSource / "tools/tests/fixtures/names/HOI020_4.0_entries.csv",
        kSource / "tools/tests/fixtures/fix/HOI020_4.0_unpadded_dates.csv",
    };
    for (const fs::path& file : files) {
        // The bundle is set before each of the two checks, since the previous round left the
        // overlay in place.
        BundleSwitch::Use(bundles.Shipped());
        const std::string shipped = Verdict(file);
        BundleSwitch::Use(overlay.Path());
        EXPECT_EQ(Verdict(file), shipped) << file.filename();
    }
    // The generated definitions were the ones used: the overlay holds copies, not links.
    EXPECT_FALSE(fs::is_symlink(fs::path(overlay.Path()) / "AccountTitle/HOI020_4.0_vld.xml"));
    // HOI030 has no layout here, so it stays a link; this shows that the link test above can tell
    // the two apart.
    EXPECT_TRUE(fs::is_symlink(fs::path(overlay.Path()) / "AccountTitle/HOI030_4.0_vld.xml"));
}

TEST(QuarvelCheckLayout, SampleRecordsFillEveryColumnByItsKind) {
    QuarvelCheckLayout layout;
    std::vector<QuarvelCheckLayoutProblem> problems;
    ASSERT_TRUE(layout.Read(std::string(kForm) +
                                "1,3,日付,date-E,,,no,yes\n1,4,日付,date-Y,,,no,yes\n"
                                "1,5,日付,date-M,,,no,yes\n1,6,区分,code,2,,no,no\n"
                                "1,7,数量,decimal,10,3,no,no\n1,8,金額,amount,,,yes,yes\n",
                            problems));
    // The items start at column 3: era 5, year 06, month 04, then a code padded to its width of 2,
    // a decimal and an amount. The two cells before them come from the layout class, not from the
    // rows.
    EXPECT_EQ(layout.SampleCsv(), "1(1),0,5,06,04,01,1.5,1\r\n");
    // The date has an era, a year and a month but no day, so the definition must carry the month
    // check.
    EXPECT_NE(layout.DefinitionXml().find("<valid id=\"existmonth\"/>"), std::string::npos);
}

}  // namespace
