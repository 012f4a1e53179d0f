// Which check a file name asks for, and which files a walk over folders finds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "QuarvelCheckNames.h"

namespace fs = std::filesystem;

namespace {

using Kind = QuarvelCheckTarget::Kind;

// Checks QuarvelCheckNames at two levels: Infer, which turns one file name into a form id, a
// version and a kind of check, and Plan, which turns paths from the command line into a list of
// targets. The Infer tests run on a table of names and on the names of the shipped definitions.
// The Plan tests use a small folder tree, rebuilt for each test, and look at order, at the joining
// of statement files and at what is merely listed.
struct NameCase {
    std::string name;
    Kind kind;
    std::string reportId;
    std::string version;
    std::string reasonPart;  // for names that are not checked
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NameCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class NameInference : public testing::TestWithParam<NameCase> {};

TEST_P(NameInference, NameGivesTheCheckItsFormNeeds) {
    const NameCase& c = GetParam();
    // The folder in front must not disturb the reading of the name, yet it has to come back in the
    // command suggested for a first-generation file.
    const QuarvelCheckTarget target = QuarvelCheckNames::Infer("some/folder/" + c.name);
    EXPECT_EQ(target.kind, c.kind);
    EXPECT_EQ(target.strReportId, c.reportId);
    EXPECT_EQ(target.strVersion, c.version);
    EXPECT_NE(target.strReason.find(c.reasonPart), std::string::npos) << target.strReason;
}

// A name can fit the pattern and still be unknown: HOI020_9.0.csv keeps its id and version, so
// that the reason can name them. The extension rule differs by form: .txt is accepted for
// HOT010_3.0_BS_old but not for HOI020_4.0.
INSTANTIATE_TEST_SUITE_P(
    Names, NameInference,
    testing::Values(
        NameCase{"HOI020_4.0_受取手形.csv", Kind::kBreakdown, "HOI020", "4.0", ""},
        NameCase{"HOI141_5.0.CSV", Kind::kBreakdown, "HOI141", "5.0", ""},
        NameCase{"HOI010_3.0.csv", Kind::kBreakdown, "HOI010", "3.0", ""},
        NameCase{"HOB800_16.0.csv", Kind::kReturnSchedule, "HOB800", "16.0", ""},
        NameCase{"HOE099_12.0_寄附金.csv", Kind::kReturnSchedule, "HOE099", "12.0", ""},
        NameCase{"HOT010_3.0_BS.csv", Kind::kStatements, "HOT010", "3.0", ""},
        // the free text may hold line breaks, as the library's name rule allows
        NameCase{"HOI020_4.0_受取\r\n手形.csv", Kind::kBreakdown, "HOI020", "4.0", ""},
        NameCase{"HOT010_3.0_BS_old.txt", Kind::kStatements, "HOT010", "3.0", ""},
        // first generation: only with the explicit command and its version
        NameCase{"HOI020_1.1.csv", Kind::kFirstGeneration, "HOI020", "1.1",
                 "quarvel-check detail some/folder/HOI020_1.1.csv 1.1"},
        NameCase{"HOI150_1.0_地代家賃.csv", Kind::kFirstGeneration, "HOI150", "1.0",
                 "first-generation"},
        // names that fit no form
        NameCase{"HOI020_9.0.csv", Kind::kUnknown, "HOI020", "9.0", "version 9.0 of HOI020"},
        NameCase{"HOT010_2.0_BS.csv", Kind::kUnknown, "HOT010", "2.0", "version 2.0 of HOT010"},
        NameCase{"HOX999_1.0.csv", Kind::kUnknown, "HOX999", "1.0", "form id HOX999"},
        NameCase{"預貯金等の内訳書.csv", Kind::kUnknown, "", "", "fits no form"},
        NameCase{"HOI020_4.0.txt", Kind::kUnknown, "", "", "fits no form"},
        NameCase{"HOI020-4.0.csv", Kind::kUnknown, "", "", "fits no form"},
        NameCase{"README.md", Kind::kUnknown, "", "", "fits no form"}));

// Every shipped definition's own name asks for the check that reads that definition.
TEST(NameInferenceOfShippedForms, EveryShippedDefinitionNameIsChecked) {
    const fs::path resources = fs::path(LUMBRA_SOURCE_DIR) / "Quarvel" / "resources";
    const std::string suffix = "_vld.xml";
    std::size_t seen = 0;
    for (const auto& [folder, kind] : {std::pair{"AccountTitle", Kind::kBreakdown},
                                       std::pair{"AppendedTable", Kind::kReturnSchedule}}) {
        for (const auto& file : fs::directory_iterator(resources / folder)) {
            const std::string name = file.path().filename().string();
            // Cuts the 8 characters of the suffix, so HOI010_4.0_vld.xml gives HOI010_4.0. This
            // relies on both folders holding nothing but files that end in _vld.xml.
            const std::string stem = name.substr(0, name.size() - suffix.size());
            const QuarvelCheckTarget target = QuarvelCheckNames::Infer(stem + ".csv");
            EXPECT_EQ(target.kind, kind) << name;
            EXPECT_EQ(target.strReportId + "_" + target.strVersion, stem) << name;
            ++seen;
        }
    }
    // With empty folders the loops would expect nothing and the test would pass without checking a
    // name.
    EXPECT_GT(seen, 0u);
}

class FolderWalk : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folder.
        m_root = fs::temp_directory_path() /
                 ("quarvel-check-walk-" + std::to_string(::getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        // Creates the root as well. It has to come before the files, because ofstream creates no
        // folders.
        fs::create_directories(m_root / "sub");
        for (const char* name :
             {"HOI010_4.0.csv", "HOT010_3.0_PL.csv", "HOT010_3.0_BS.csv", "notes.txt",
              ".hidden.csv", "HOI020_1.1.csv", "sub/HOI020_4.0.csv"}) {
            std::ofstream(m_root / name) << "x\r\n";
        }
    }
    void TearDown() override { fs::remove_all(m_root); }

    fs::path m_root;
};

// Files that are no CSV and sub-folders are listed only (they fail no run); hidden files not at
// all.
TEST_F(FolderWalk, FolderGivesItsFilesInOrderAndOneStatementCheckNotSubFoldersOrHiddenFiles) {
    const auto targets = QuarvelCheckNames::Plan({m_root.string()});
    std::vector<std::pair<std::string, Kind>> got;
    for (const QuarvelCheckTarget& target : targets) {
        // Taken relative to the parent, so each path begins with the root's own name and the root
        // itself, the target of the statement check, does not shrink to a dot.
        got.emplace_back(fs::relative(target.strPath, m_root.parent_path()).string(), target.kind);
    }
    const std::string root = m_root.filename().string();
    // The PL and BS files become one entry that carries the folder's path, in the place where
    // their names would sort.
    const std::vector<std::pair<std::string, Kind>> expected = {
        {root + "/HOI010_4.0.csv", Kind::kBreakdown},
        {root + "/HOI020_1.1.csv", Kind::kFirstGeneration},
        {root, Kind::kStatements},
        {root + "/notes.txt", Kind::kUnknown},
        {root + "/sub", Kind::kUnknown},
    };
    EXPECT_EQ(got, expected);
    // The comparison above does not stop the test, so the size is asserted before indexing up to
    // 4.
    ASSERT_EQ(targets.size(), expected.size());
    EXPECT_FALSE(targets[1].bListedOnly);
    EXPECT_TRUE(targets[3].bListedOnly);
    EXPECT_TRUE(targets[4].bListedOnly);
}

TEST_F(FolderWalk, StatementFileNamedBesideItsFolderIsCheckedOnce) {
    // The BS file is reached twice, by its own name and through its folder, but both must lead to
    // the same single statement check.
    const auto targets = QuarvelCheckNames::Plan(
        {(m_root / "HOT010_3.0_BS.csv").string(), m_root.string(), (m_root / "sub").string()});
    std::size_t statements = 0;
    for (const QuarvelCheckTarget& target : targets) {
        statements += target.kind == Kind::kStatements ? 1 : 0;
    }
    EXPECT_EQ(statements, 1u);
    // The sub-folder named on the command line is walked as any other folder.
    EXPECT_EQ(targets.back().strPath, (m_root / "sub" / "HOI020_4.0.csv").string());
}

TEST_F(FolderWalk, MissingPathIsListedWithItsReason) {
    const auto targets = QuarvelCheckNames::Plan({(m_root / "gone.csv").string()});
    // A path that does not exist still gives a target, so it is reported and not silently dropped.
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].kind, Kind::kUnknown);
    EXPECT_EQ(targets[0].strReason, "no such file or folder");
}

}  // namespace
