// The user's own definitions: a broken one is named with its file and line and is left out, the
// others are used; a definition for a shipped form replaces it only when asked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CLCLoadResource.h"
#include "QuarvelCheckUserForms.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<definition>\n";
constexpr const char* kReport =
    "  <report id=\"0801-3\" reportId=\"HOB800\" reportVR=\"16.0\" columnNum=\"2\" "
    "maxOccurs=\"0\" bracketed=\"0\">\n";
constexpr const char* kItem =
    "    <item id=\"銘柄\" type=\"Normal\" column=\"2\">\n      <valid id=\"multibyte\"/>\n"
    "    </item>\n";
constexpr const char* kTail = "  </report>\n</definition>\n";

// One definition that must be refused. szName only labels a failure, nLine counts from 1, and
// szMessage is just the start of the expected text.
struct Broken {
    const char* szName;
    std::string strText;
    std::size_t nLine;
    const char* szMessage;
};

TEST(QuarvelCheckUserForms, ABrokenDefinitionIsNamedWithItsLine) {
    const std::string good = std::string(kHead) + kReport + kItem + kTail;
    std::string deep = kHead;
    for (int i = 0; i < 150; ++i) {
        deep += "<a>";
    }
    const Broken cases[] = {
        {"not closed", std::string(kHead) + kReport + kItem + "  </reprt>\n</definition>\n", 7,
         "is not well-formed XML"},
        {"too deep", deep, 3, "is not well-formed XML, or nests deeper than 100"},
        {"number attribute",
         std::string(kHead) + "<!-- <report> in a comment -->\n" + kItem + kReport + kItem +
             "  </report>\n  <report id=\"0801-4\" reportId=\"HOB800\" reportVR=\"16.0\" "
             "columnNum=\"x\"/>\n</definition>\n",
         8, "the report's columnNum \"x\" is not a number"},
        {"other version",
         std::string(kHead) + "  <report id=\"0801-3\" reportId=\"HOB800\" reportVR=\"15.0\"/>\n" +
             "</definition>\n",
         3, "the report is not for HOB800 version 16.0"},
        {"item the library cannot build",
         std::string(kHead) + kReport + kItem +
             "    <item id=\"額\" type=\"Normal\" column=\"x\"/>\n" + kTail,
         7, "the library cannot build the item \"額\""},
        {"no report", std::string(kHead) + "</definition>\n", 1, "holds no report"},
    };
    // One variable serves all the calls. Neighbouring cases expect different lines, so a value
    // left over from the call before cannot pass.
    std::size_t line = 99;
    EXPECT_EQ(QuarvelCheckUserForms::Check(good, "HOB800", "16.0", line), "");
    for (const Broken& broken : cases) {
        const std::string problem =
            QuarvelCheckUserForms::Check(broken.strText, "HOB800", "16.0", line);
        // rfind with position 0 matches only at the start, so further detail may follow the
        // message.
        EXPECT_EQ(problem.rfind(broken.szMessage, 0), 0u) << broken.szName << ": " << problem;
        EXPECT_EQ(line, broken.nLine) << broken.szName;
    }
}

// The stream is a temporary that closes at the end of its statement, so the text is on disk before
// Scan reads it.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(QuarvelCheckUserForms, ABrokenDefinitionNeverStopsTheOthers) {
    const fs::path folder = fs::temp_directory_path() / ("user-forms-" + std::to_string(getpid()));
    // A failed ASSERT returns before the cleanup at the end, so a folder from an earlier process
    // with the same id may still exist.
    fs::remove_all(folder);
    Write(folder / "AppendedTable/HOB800_15.0_vld.xml", "<definition><report");
    Write(folder / "AppendedTable/HOB800_16.0_vld.xml",
          std::string(kHead) + kReport + kItem + kTail);
    Write(folder / "AppendedTable/HOB800_99.0_vld.xml", "<definition/>");
    Write(folder / "AccountTitle/HOB800_14.0_vld.xml", "<definition/>");
    Write(folder / "AccountTitle/HOI010_4.0_vld.xml",
          std::string(kHead) +
              "  <report id=\"1\" reportId=\"HOI010\" reportVR=\"4.0\" columnNum=\"3\" "
              "maxOccurs=\"23\" bracketed=\"1\">\n" +
              kItem + kTail);
    const std::string shipped = CLCLoadResource().getBundlePath();
    const auto forms = QuarvelCheckUserForms::Scan(folder.string(), shipped);
    // Broken definitions get an entry too, five files giving five forms. This must be an ASSERT
    // because the indexes below depend on it.
    ASSERT_EQ(forms.size(), 5u);
    // AccountTitle first, each folder by name
    EXPECT_NE(forms[0].strProblem.find("HOB800_14.0_vld.xml:0: belongs in AppendedTable"),
              std::string::npos);
    EXPECT_EQ(forms[1].strProblem, "");
    EXPECT_TRUE(forms[1].bShadowsShipped);
    EXPECT_NE(forms[2].strProblem.find("HOB800_15.0_vld.xml:1: is not well-formed XML"),
              std::string::npos)
        << forms[2].strProblem;
    EXPECT_EQ(forms[3].strProblem, "");
    EXPECT_FALSE(forms[3].bShadowsShipped);
    EXPECT_NE(forms[4].strProblem.find("is not <report id>_<version>_vld.xml of a report version "
                                       "the library accepts"),
              std::string::npos);

    // The shipped HOI010 stays unless the user's is preferred; the new HOB800 is added.
    for (const bool prefer : {false, true}) {
        QuarvelCheckOverlay overlay;
        std::string error;
        ASSERT_TRUE(overlay.Assemble(shipped, forms, prefer, error)) << error;
        const fs::path root(overlay.Path());
        EXPECT_TRUE(fs::is_regular_file(root / "AppendedTable/HOB800_16.0_vld.xml"));
        EXPECT_FALSE(fs::exists(root / "AppendedTable/HOB800_15.0_vld.xml"));
        // A shipped form appears in the overlay as a symlink, the preferred user's form does not,
        // so the link tells which of the two was taken.
        EXPECT_EQ(fs::is_symlink(root / "AccountTitle/HOI010_4.0_vld.xml"), !prefer);
        EXPECT_TRUE(fs::is_symlink(root / "Xbrl"));
    }
    fs::remove_all(folder);
}

}  // namespace
