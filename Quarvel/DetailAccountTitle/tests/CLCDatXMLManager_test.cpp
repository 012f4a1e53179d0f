// The engine's front: the file name rule with the report id and version tables, the argument
// checks, the report id, the style version and the appearance check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "DatTestSupport.h"
#include "DetailAccountTitle/CLCDatXMLManager.h"
#include "DetailAccountTitle/DATCaRiVr.h"

namespace {

using dattest::EngineTest;

// The type case picks the generation whose list of report ids and versions applies, so the same
// path can be right for one and wrong for another.
struct NameCase {
    uint16_t typeCase;
    const char* path;
    bool correct;
};

class FileNameRuleTest : public EngineTest, public testing::WithParamInterface<NameCase> {};

// The rule looks only at the text of the path: the files under /d are not created and InitObject
// is not called. A refusal adds no error entry either. Reporting is left to the caller, as the
// "rejected name" case of StyleVersionTest shows with HCL9350E.
TEST_P(FileNameRuleTest, MatchesTheListedPairsOfTheGeneration) {
    const NameCase& c = GetParam();
    CLCDatXMLManager manager(c.typeCase);
    EXPECT_EQ(manager.IsCorrectCsvFilenameInternal(c.path), c.correct ? 0 : -1)
        << std::hex << c.typeCase << " " << c.path;
    EXPECT_EQ(Errors(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileNameRuleTest,
    testing::Values(NameCase{TYPECASE_DETAIL2, "/d/HOI010_3.0.csv", true},
                    NameCase{TYPECASE_DETAIL, "/d/HOI010_3.0.csv", false},
                    NameCase{TYPECASE_DETAIL, "/d/HOI010_2.0.csv", true},
                    NameCase{TYPECASE_DETAIL2, "/d/HOI010_2.0.csv", false},
                    NameCase{TYPECASE_DETAIL2, "/d/HOI010_3.0_branch.csv", true},
                    NameCase{TYPECASE_DETAIL2, "/d/HOI020_4.0_受取手形.csv", true},
                    NameCase{TYPECASE_DETAIL2, "/d/HOI010_3.00.csv", false},
                    NameCase{TYPECASE_DETAIL2, "/d/HOI010_3.0", false},
                    NameCase{TYPECASE_DETAIL2, "/d/HOI010_3..csv", false},
                    NameCase{TYPECASE_DETAIL2, "/d/.csv", false},
                    NameCase{TYPECASE_DETAIL2, "/d/HOI100_6.0.csv", true},
                    NameCase{TYPECASE_DETAIL2, "/d/HOI110_4.0.csv", false},
                    NameCase{TYPECASE_APPENDED, "/d/HOD451_7.0.csv", true},
                    NameCase{TYPECASE_APPENDED, "/d/HOD451_7.1.csv", true},
                    NameCase{TYPECASE_APPENDED, "/d/HOD451_7.2.csv", false},
                    NameCase{TYPECASE_APPENDED, "/d/HOI010_3.0.csv", false},
                    NameCase{TYPECASE_DETAIL2, "/d/HOB016_6.0.csv", false},
                    NameCase{0, "/d/HOI010_3.0.csv", false}));

TEST(ReportVersionTables, HoldTheListedPairs) {
    const struct {
        uint16_t typeCase;
        const char* id;
        const char* version;
        bool listed;
    } cases[] = {
        {TYPECASE_DETAIL2, "HOI010", "4.0", true}, {TYPECASE_DETAIL2, "HOI010", "2.0", false},
        {TYPECASE_DETAIL, "HOI010", "2.0", true},  {TYPECASE_DETAIL, "HOI010", "3.0", false},
        {TYPECASE_DETAIL2, "HOI070", "5.0", true}, {TYPECASE_DETAIL2, "HOI110", "4.0", false},
        {TYPECASE_DETAIL2, "HOI141", "5.0", true}, {TYPECASE_DETAIL2, "HOI020", "4.00", false},
    };
    for (const auto& c : cases) {
        CLCDatXMLManager manager(c.typeCase);
        EXPECT_EQ(manager.CheckStyleVersion(c.id, c.version), c.listed) << c.id << " " << c.version;
    }
    int groupFour = 0;
    // Unused slots of a group have a null report id, so this sum counts the filled ones. A pair
    // added to or removed from this group changes the 10 expected below.
    for (const auto& pair : DATCaRiVr[3].pairs)
        groupFour += pair.szReportId != nullptr;
    EXPECT_EQ(groupFour, 10);
    // The last element must be a real entry. This catches a size constant that no longer fits the
    // table, or a new entry put at its end.
    EXPECT_STREQ(DATCaRiVrBEP[kDATCaRiVrBEPSize - 1].szReportId, "HOL335");
}

// Runs with the test bundle of fixtures/bundle as the library's resource bundle.
class ManagerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The value is copied into a string at once, because the pointer from getenv may become
        // invalid with the setenv that follows.
        if (const char* saved = std::getenv("QUARVEL_BUNDLE_PATH"))
            m_savedBundle = saved;
        setenv("QUARVEL_BUNDLE_PATH", dattest::Fixture("bundle").c_str(), 1);
    }
    // The environment belongs to the whole process, so without this later tests would read the
    // fixture bundle. A variable that was set but empty is saved like an unset one and ends up
    // unset.
    void TearDown() override {
        if (m_savedBundle.empty()) {
            unsetenv("QUARVEL_BUNDLE_PATH");
        } else {
            setenv("QUARVEL_BUNDLE_PATH", m_savedBundle.c_str(), 1);
        }
        EngineTest::TearDown();
    }

    // InitObject and both paths; the CSV file is written as Windows-31J when text is given.
    void Prepare(CLCDatXMLManager& manager, const std::string& name, const char* text,
                 const char* folder = "AccountTitle") {
        // Without text the path is only put together: no file is written and no CSV path is set,
        // so the test has to do that itself. An ASSERT in here leaves only Prepare, not the test
        // that called it.
        const std::string path =
            text != nullptr ? m_dir.WriteSjis(name, text) : m_dir.str() + "/" + name;
        ASSERT_EQ(manager.InitObject(), 0);
        // A missing file fails the path check; the style version is what these tests are about.
        if (text != nullptr) {
            // The blank and the line break around the path are there on purpose. GetCsvPath must
            // give back the path without them.
            ASSERT_EQ(manager.InitForPath(ARGVALID_CSV, (" " + path + "\n").c_str()), 0)
                << Errors();
            EXPECT_EQ(manager.GetCsvPath(), path);
        }
        ASSERT_EQ(manager.InitForPath(ARGVALID_PROPFOLDER, folder), 0) << Errors();
    }

    std::string m_savedBundle;
};

// A blank name counts as no name and gives HCL9950E, an unknown folder gives HCL9240E. An accepted
// name is resolved below the bundle path that SetUp put into the environment.
TEST_F(ManagerTest, DefinitionFolderMustBeNamedAndExist) {
    CLCDatXMLManager manager(TYPECASE_DETAIL2);
    EXPECT_EQ(manager.InitForPath(ARGVALID_PROPFOLDER, " "), -1);
    EXPECT_EQ(manager.InitForPath(ARGVALID_PROPFOLDER, "NoSuchFolder"), -1);
    EXPECT_EQ(Errors(), "0000-00000-HCL9240E,0000-00000-HCL9950E");
    EXPECT_EQ(manager.InitForPath(ARGVALID_PROPFOLDER, "AppendedTable"), 0);
    EXPECT_EQ(manager.GetPropFolder(), dattest::Fixture("bundle") + "/AppendedTable");
    // Kind 7 returns 0 for a text that names no folder, so a 0 from InitForPath does not by itself
    // prove that a path was checked.
    EXPECT_EQ(manager.InitForPath(7, "anything"), 0);
}

// Expected and errors are separate because a refusal can be silent: some cases return -1 with an
// empty error text. In these cases versionUnchecked is true when the report id could not be read
// from the file, and false once the version was accepted or refused, or the name was rejected.
struct VersionCase {
    const char* name;
    uint16_t typeCase;
    const char* file;
    const char* text;  // null: no file
    const char* version;
    int expected;
    const char* errors;
    bool versionUnchecked;  // SetInputReportVersion accepts afterwards
};

class StyleVersionTest : public ManagerTest, public testing::WithParamInterface<VersionCase> {};

TEST_P(StyleVersionTest, FixesTheReportIdAndChecksTheVersion) {
    const VersionCase& c = GetParam();
    CLCDatXMLManager manager(c.typeCase);
    Prepare(manager, c.file, c.text,
            c.typeCase == TYPECASE_APPENDED ? "AppendedTable" : "AccountTitle");
    if (c.text == nullptr) {
        // The path check would refuse a missing file first; force the path in as a later
        // deletion would.
        const std::string path = m_dir.WriteSjis(c.file, "1,0\r\n");
        ASSERT_EQ(manager.InitForPath(ARGVALID_CSV, path.c_str()), 0);
        std::remove(path.c_str());
    }
    EXPECT_EQ(manager.SetITData(ARGVALID_VR, c.version), c.expected) << c.name;
    EXPECT_EQ(Errors(), c.errors) << c.name;
    // This has to come after SetITData, because the answer depends on how far that call got.
    EXPECT_EQ(manager.SetInputReportVersion(c.version), c.versionUnchecked) << c.name;
}

// The version checked is the one passed in, not the one in the file name: HOD451_7.0.csv passes as
// 7.1 and fails as 7.0, which has no definition in the bundle. Being listed is not enough either,
// as HOI020 with 3.0 shows. When the first field cannot be read, the first generation reports the
// reason, for example HCL9580E for a missing comma, while the second returns -1 without an entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, StyleVersionTest,
    testing::Values(VersionCase{"accepted", TYPECASE_DETAIL2, "HOI010_3.0.csv", "1,0,1,\r\n", "3.0",
                                0, "", false},
                    VersionCase{"unlisted version", TYPECASE_DETAIL2, "HOI010_3.0.csv",
                                "1,0,1,\r\n", "9.0", -1, "0000-00000-HCL9250E", false},
                    VersionCase{"listed without definition", TYPECASE_DETAIL2, "HOI020_3.0.csv",
                                "2,0,1,\r\n", "3.0", -1, "0000-00000-HCL9250E", false},
                    VersionCase{"schedule without definition", TYPECASE_APPENDED, "HOD451_7.0.csv",
                                "0451,1,\r\n", "7.0", -1, "0000-00000-HCL9250E", false},
                    VersionCase{"schedule", TYPECASE_APPENDED, "HOD451_7.0.csv", "0451,1,\r\n",
                                "7.1", 0, "", false},
                    VersionCase{"version leaving the definition folder", TYPECASE_APPENDED,
                                "HOD451_7.0.csv", "0451,1,\r\n",
                                "7.1/../../AppendedTable/HOD451_7.1", -1, "0000-00000-HCL9250E",
                                false},
                    VersionCase{"empty version", TYPECASE_APPENDED, "HOD451_7.0.csv", "0451,1,\r\n",
                                " ", -1, "0000-00000-HCL9250E", false},
                    VersionCase{"rejected name", TYPECASE_DETAIL2, "HOI010-3.0.csv", "1,0,1,\r\n",
                                "3.0", -1, "0000-00000-HCL9350E", false},
                    VersionCase{"no comma, second generation", TYPECASE_DETAIL2, "HOI010_3.0.csv",
                                "1\r\n", "3.0", -1, "", true},
                    VersionCase{"no comma, first generation", TYPECASE_DETAIL, "HOI010_2.0.csv",
                                "1\r\n", "2.0", -1, "0001-00001-HCL9580E", true},
                    VersionCase{"blank quoted format kind", TYPECASE_DETAIL, "HOI010_2.0.csv",
                                "\"\",0,1,\r\n", "2.0", -1, "0001-00001-HCL9570E", true},
                    VersionCase{"missing file, first generation", TYPECASE_DETAIL, "HOI010_2.0.csv",
                                nullptr, "2.0", -1, "0000-00000-HCL9230E", true},
                    VersionCase{"missing file, second generation", TYPECASE_DETAIL2,
                                "HOI010_3.0.csv", nullptr, "3.0", -1, "", true}),
    [](const auto& info) { return std::to_string(info.index); });

// The file is written as raw bytes because a converting writer could not produce it: in
// Windows-31J 0x81 opens a two-byte character and 0x20 cannot end one. The -1 of SetITData is the
// only sign of the problem here, since no error is added and the later calls succeed.
TEST_F(ManagerTest, UndecodableFileLeavesTheVersionUnchecked) {
    CLCDatXMLManager manager(TYPECASE_DETAIL2);
    const std::string path = m_dir.WriteBytes("HOI010_3.0.csv", "1,0,\x81\x20,\r\n");
    ASSERT_EQ(manager.InitObject(), 0);
    ASSERT_EQ(manager.InitForPath(ARGVALID_CSV, path.c_str()), 0);
    ASSERT_EQ(manager.InitForPath(ARGVALID_PROPFOLDER, "AccountTitle"), 0);
    EXPECT_EQ(manager.SetITData(ARGVALID_VR, "3.0"), -1);
    EXPECT_TRUE(manager.SetInputReportVersion("3.0"));
    EXPECT_EQ(manager.GetInputReportVersion(), "3.0");
    EXPECT_EQ(manager.AppearanceCheck(path.c_str()), 0);
    EXPECT_EQ(Errors(), "");
}

// An empty errors text also means that AppearanceCheck must return 0, and any other text that it
// must return -1.
struct AppearanceCase {
    const char* name;
    std::string file;
    std::string text;
    const char* errors;
};

class AppearanceTest : public ManagerTest, public testing::WithParamInterface<AppearanceCase> {};

TEST_P(AppearanceTest, ChecksNameAndCharacters) {
    const AppearanceCase& c = GetParam();
    CLCDatXMLManager manager(TYPECASE_DETAIL2);
    const std::string path = m_dir.WriteSjis(c.file, c.text);
    ASSERT_EQ(manager.InitObject(), 0);
    ASSERT_EQ(manager.InitForPath(ARGVALID_CSV, path.c_str()), 0);
    ASSERT_EQ(manager.InitForPath(ARGVALID_PROPFOLDER, "AccountTitle"), 0);
    // The result is kept for the failure message and not asserted, because AppearanceCheck is the
    // subject here. The call itself is needed, since AppearanceCheck also compares the name with
    // the definition once the report id is known.
    const bool idKnown = manager.SetITData(ARGVALID_VR, "3.0") == 0;
    EXPECT_EQ(manager.AppearanceCheck(path.c_str()), *c.errors == '\0' ? 0 : -1) << c.name;
    EXPECT_EQ(Errors(), c.errors) << c.name << (idKnown ? "" : " (version unchecked)");
}

// The fixed parts of the name take 15 characters, so 110 x fill it up to exactly 125, and the
// extra y in the next case makes 126. The limit applies to the file name alone, as the folder in
// front of it would already push the passing case over.
const std::string kPadding(125 - std::string("HOI010_3.0_.csv").size(), 'x');

// The same character is refused in the name and in the data with the same code. Only the position
// differs: zeros for the name, record 2 and column 3 for the data.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppearanceTest,
    testing::Values(AppearanceCase{"sound", "HOI010_3.0.csv", "1,0,1,\r\n", ""},
                    AppearanceCase{"125 characters", "HOI010_3.0_" + kPadding + ".csv",
                                   "1,0,1,\r\n", ""},
                    AppearanceCase{"126 characters", "HOI010_3.0_" + kPadding + "y.csv",
                                   "1,0,1,\r\n", "0000-00000-HCL9660E"},
                    AppearanceCase{"refused character in the name", "HOI010_3.0_\xEF\xBD\xB1.csv",
                                   "1,0,1,\r\n", "0000-00000-HCL8230E"},
                    AppearanceCase{"refused character in the data", "HOI010_3.0.csv",
                                   "1,0,1,\r\n1,0,\xEF\xBD\xB1,\r\n", "2-00003-HCL8230E"}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(ManagerTest, NameIsComparedWithTheDefinitionOnceTheIdIsKnown) {
    // HOI010_3.0.csv checked as version 4.0 would need HOI010_4.0_vld.xml; with 3.0 the
    // definition's own id and version decide.
    CLCDatXMLManager manager(TYPECASE_DETAIL2);
    Prepare(manager, "HOI030_3.0.csv", "3,0,1,\r\n");
    ASSERT_EQ(manager.SetITData(ARGVALID_VR, "3.0"), 0) << Errors();
    // Id and version are both empty here and only the joining underscore is left. SetITData
    // accepted the file all the same, so the mismatch comes up only in AppearanceCheck, where
    // HOI030_3.0 is compared with "_".
    EXPECT_EQ(manager.GetIdVr(), "_");  // the first child of the root is no "report"
    EXPECT_EQ(manager.AppearanceCheck((m_dir.str() + "/HOI030_3.0.csv").c_str()), -1);
    EXPECT_EQ(Errors(), "0000-00000-HCL9350E");
}

// Shows the full order of calls: InitObject, both paths, SetITData, LoadCsvWithDefinition,
// ValidateCsv. Loading accepts the "x" and only the check reports it. The format kind "1(2)" is
// checked by the definition as well, since the error is in the second record.
TEST_F(ManagerTest, LoadsAndValidatesWithTheDefinition) {
    CLCDatXMLManager manager(TYPECASE_DETAIL2);
    Prepare(manager, "HOI010_3.0.csv", "1,0,12,\r\n1(2),0,x,\r\n");
    ASSERT_EQ(manager.SetITData(ARGVALID_VR, "3.0"), 0);
    ASSERT_EQ(manager.LoadCsvWithDefinition(), 0) << Errors();
    EXPECT_EQ(manager.ValidateCsv(), -1);
    EXPECT_EQ(Errors(), "2-00003-HCL9620E");
}

// Loading succeeds because the parameter is first used during the check. ValidateCsv then returns
// -1 instead of letting an exception out, and the list holds a single entry without row or column
// although there are two records.
TEST_F(ManagerTest, UnusableDefinitionParameterBecomesTheUnexpectedError) {
    CLCDatXMLManager manager(TYPECASE_DETAIL2);
    Prepare(manager, "HOI040_3.0.csv", "4,0,x,\r\n4,0,5,\r\n");
    ASSERT_EQ(manager.SetITData(ARGVALID_VR, "3.0"), 0);
    ASSERT_EQ(manager.LoadCsvWithDefinition(), 0) << Errors();
    EXPECT_EQ(manager.ValidateCsv(), -1);
    EXPECT_EQ(Errors(), "0000-00000-HCL9560E");
}

// The type case is kept in the shared CLCDatConvertInfo instance, not in the manager, so it would
// outlive the manager if the destructor did not reset it. The inner block ends the manager before
// the last check reads 0.
TEST_F(ManagerTest, DestructorEndsTheEngineState) {
    {
        CLCDatXMLManager manager(TYPECASE_APPENDED);
        ASSERT_EQ(manager.InitObject(), 0);
        EXPECT_EQ(CLCDatConvertInfo::instance()->GetITData()->GetTypeCase(), TYPECASE_APPENDED);
    }
    EXPECT_EQ(CLCDatConvertInfo::instance()->GetITData()->GetTypeCase(), 0);
}

}  // namespace
