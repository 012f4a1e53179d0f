// The library end to end through its public interface: the three single-file checks with their
// conformity, the unchecked-version case, and the CSV write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "CLCMacOSNative.h"
#include "CLICsvConvXML.h"
#include "TestTempDir.h"

namespace {

namespace fs = std::filesystem;

const std::string kBundle = std::string(LUMBRA_SOURCE_DIR) + "/Quarvel/resources";
const std::string kSamples = std::string(LUMBRA_SOURCE_DIR) + "/samples/detail";
// A separate bundle for the test of version 2.0, chosen in the test body in place of the shipped
// one.
const std::string kTestBundle =
    std::string(LUMBRA_SOURCE_DIR) + "/Quarvel/DetailAccountTitle/tests/fixtures/bundle";

// Points the library at a resource bundle for the test and restores the setting afterwards.
class LibraryTest : public testing::Test {
protected:
    void SetUp() override {
        if (const char* saved = std::getenv("QUARVEL_BUNDLE_PATH"))
            m_savedBundle = saved;
        // m_library is constructed before SetUp runs, so the tests count on the bundle path being
        // read during a call and not in the constructor. That is also why a test can switch
        // bundles in its body.
        UseBundle(kBundle);
    }
    void TearDown() override {
        // An empty saved text stands for "was not set", so the variable is then removed.
        if (m_savedBundle.empty()) {
            unsetenv("QUARVEL_BUNDLE_PATH");
        } else {
            setenv("QUARVEL_BUNDLE_PATH", m_savedBundle.c_str(), 1);
        }
    }
    static void UseBundle(const std::string& path) {
        setenv("QUARVEL_BUNDLE_PATH", path.c_str(), 1);
    }

    // Takes UTF-8 and writes the file as Windows-31J, the encoding the checks read. The text has
    // to be encodable, since value() is taken without asking. Returns the path inside the test's
    // temporary folder.
    std::string WriteSjis(const std::string& name, const std::string& utf8) {
        return m_dir.write(name, CLCMacOSNative::encodeSJIS(utf8).value());
    }

    CLICsvConvXML m_library;
    // GoogleTest builds a new fixture object for each test and each parameter, so cases that use
    // the same file name do not meet in one folder.
    TestTempDir m_dir;
    std::string m_savedBundle;
};

enum class Entry { Detail, Detail2, Appended };

struct CheckCase {
    const char* name;
    Entry entry;
    std::string file;  // written as Windows-31J from `text`, or a sample when text is null
    const char* text;
    const char* version;
    const char* result;
    const char* errors;  // "*" for any non-empty text
    int64_t conformity;
};

// LibraryTest is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class CheckTest : public LibraryTest, public testing::WithParamInterface<CheckCase> {};

TEST_P(CheckTest, GivesResultErrorsAndConformity) {
    const CheckCase& c = GetParam();
    // Without a text the file field is used unchanged as the path. This serves the shipped samples
    // and also the case whose path does not exist.
    const std::string path = c.text != nullptr ? WriteSjis(c.file, c.text) : c.file;
    std::unique_ptr<CLICsvConvResultXML> record;
    switch (c.entry) {
        case Entry::Detail:
            record = m_library.CsvCheckToDetailAccountTitle(path.c_str(), c.version);
            break;
        case Entry::Detail2:
            record = m_library.CsvCheckToDetailAccountTitle2(path.c_str(), c.version);
            break;
        case Entry::Appended:
            record = m_library.CsvCheckToAppendedTable(path.c_str(), c.version);
            break;
    }
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Result, c.result) << c.name;
    // The star is for a sample whose exact list of errors is not the point of the case; it still
    // demands that there is at least one.
    if (std::string(c.errors) == "*") {
        EXPECT_FALSE(record->DetailErrorInfo.empty()) << c.name;
    } else {
        EXPECT_EQ(record->DetailErrorInfo, c.errors) << c.name;
    }
    EXPECT_EQ(record->Conformity, c.conformity) << c.name;
}

// A valid row of eight fields, the last one empty: seven commas, the final one at the end. The row
// "1,0,a,b" has four fields and gets HCL9300E. The cases keep c_str() of this string, so it must
// stay alive and unchanged while they are used.
const std::string kHoi010Row = "1,0,三菱ＵＦＪ銀行,丸の内支店,普通預金,0123456,12450300,\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckTest,
    testing::Values(
        CheckCase{"conforming", Entry::Detail2, kSamples + "/HOI010_4.0.csv", nullptr, "4.0",
                  "S_OK", "", 1},
        CheckCase{"content errors only", Entry::Detail2,
                  kSamples + "/HOI020_4.0_content-errors.csv", nullptr, "4.0", "S_OK", "*", 2},
        CheckCase{"wrong column count", Entry::Detail2, "HOI010_4.0.csv", "1,0,a,b\r\n", "4.0",
                  "S_OK", "0000-00000-HCL9300E", 2},
        CheckCase{"name refused", Entry::Detail2, kSamples + "/預貯金等の内訳書.csv", nullptr,
                  "4.0", "E_FAIL", "0000-00000-HCL9350E", 0},
        CheckCase{"version not listed", Entry::Detail2, "HOI010_4.0.csv", kHoi010Row.c_str(), "5.0",
                  "E_FAIL", "0000-00000-HCL9250E", 0},
        CheckCase{"missing file", Entry::Detail2, "/nonexistent/HOI010_4.0.csv", nullptr, "4.0",
                  "E_FAIL", "0000-00000-HCL9230E", 0},
        CheckCase{"not a csv path", Entry::Detail2, "HOI010_4.0.txt", kHoi010Row.c_str(), "4.0",
                  "E_FAIL", "0000-00000-HCL9370E", 0},
        // The report id cannot be found: the version stays unchecked and the file is judged by
        // its appearance alone.
        CheckCase{"blank format kind", Entry::Detail2, "HOI010_4.0.csv", ",0,x\r\n", "4.0", "S_OK",
                  "0000-00000-HCL9250E", 2},
        CheckCase{"blank format kind, refused character", Entry::Detail2, "HOI010_4.0.csv",
                  ",0,\xEF\xBD\xB1\r\n", "4.0", "E_FAIL", "0000-00000-HCL9250E,1-00003-HCL8230E",
                  0},
        CheckCase{"first generation refuses a second-generation name", Entry::Detail,
                  "HOI010_4.0.csv", kHoi010Row.c_str(), "4.0", "E_FAIL", "0000-00000-HCL9350E", 0},
        CheckCase{"schedule with an unlisted version", Entry::Appended, "HOD451_7.2.csv",
                  "0451,1,\r\n", "7.2", "E_FAIL", "0000-00000-HCL9350E", 0},
        CheckCase{"schedule without a definition", Entry::Appended, "HOD451_7.1.csv", "0451,1,\r\n",
                  "7.1", "E_FAIL", "0000-00000-HCL9250E", 0},
        CheckCase{"schedule", Entry::Appended,
                  std::string(LUMBRA_SOURCE_DIR) + "/samples/forms/HOB016_6.0.csv", nullptr, "6.0",
                  "S_OK", "", 1},
        // A character written with a one-way code is judged like the same character written
        // with its own code: ㈱ is accepted, ℡ refused at its line and column.
        CheckCase{"㈱ as 878A", Entry::Detail2, Fixture("one_way_codes/878A/HOI010_4.0.csv"),
                  nullptr, "4.0", "S_OK", "", 1},
        CheckCase{"㈱ as FA58", Entry::Detail2, Fixture("one_way_codes/FA58/HOI010_4.0.csv"),
                  nullptr, "4.0", "S_OK", "", 1},
        CheckCase{"℡ as 8784", Entry::Detail2, Fixture("one_way_codes/8784/HOI010_4.0.csv"),
                  nullptr, "4.0", "E_FAIL", "1-00003-HCL8230E", 0},
        CheckCase{"℡ as FA5A", Entry::Detail2, Fixture("one_way_codes/FA5A/HOI010_4.0.csv"),
                  nullptr, "4.0", "E_FAIL", "1-00003-HCL8230E", 0}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(LibraryTest, FirstGenerationCheckSetsNoConformity) {
    // SetUp has already chosen the shipped bundle; this replaces it for the rest of the test, and
    // TearDown restores the outer setting either way.
    UseBundle(kTestBundle);
    const std::string good = WriteSjis("HOI010_2.0.csv", "1(1),0,12,\r\n1(1),1,12,\r\n");
    auto record = m_library.CsvCheckToDetailAccountTitle(good.c_str(), "2.0");
    EXPECT_EQ(record->Result, "S_OK");
    EXPECT_EQ(record->DetailErrorInfo, "");
    EXPECT_EQ(record->Conformity, 0);

    // Only content errors, still no conformity and a failed result.
    const std::string bad = WriteSjis("HOI010_2.0_b.csv", "1(1),0,x,\r\n");
    record = m_library.CsvCheckToDetailAccountTitle(bad.c_str(), "2.0");
    EXPECT_EQ(record->Result, "E_FAIL");
    EXPECT_EQ(record->DetailErrorInfo, "1-00003-HCL9620E");
    EXPECT_EQ(record->Conformity, 0);

    // The first generation reports what the second leaves silent.
    const std::string blank = WriteSjis("HOI010_2.0_c.csv", ",0,x\r\n");
    record = m_library.CsvCheckToDetailAccountTitle(blank.c_str(), "2.0");
    EXPECT_EQ(record->Result, "E_FAIL");
    // The second generation answers such a blank first field with S_OK and HCL9250E. The line
    // number here has four digits although the file has one line, so the width differs from that
    // of the content error above.
    EXPECT_EQ(record->DetailErrorInfo, "0001-00001-HCL9570E");
}

TEST_F(LibraryTest, SecondCallShowsNothingOfTheFirst) {
    auto first = m_library.CsvCheckToDetailAccountTitle2(
        (kSamples + "/HOI020_4.0_content-errors.csv").c_str(), "4.0");
    // A copy made before the second call. Comparing the first record with itself afterwards would
    // prove nothing if both calls wrote to the same place.
    const std::string firstErrors = first->DetailErrorInfo;
    ASSERT_FALSE(firstErrors.empty());
    auto second =
        m_library.CsvCheckToDetailAccountTitle2((kSamples + "/HOI010_4.0.csv").c_str(), "4.0");
    EXPECT_EQ(second->DetailErrorInfo, "");
    EXPECT_EQ(second->Conformity, 1);
    EXPECT_EQ(first->DetailErrorInfo, firstErrors);
    EXPECT_EQ(first->Conformity, 2);
}

TEST_F(LibraryTest, NullArgumentsAreMissingArguments) {
    auto record = m_library.CsvCheckToDetailAccountTitle2(nullptr, "4.0");
    EXPECT_EQ(record->Result, "E_FAIL");
    EXPECT_EQ(record->DetailErrorInfo, "0000-00000-HCL9210E");
    // With both arguments missing there is one entry, not two. The folder check CsvCheckToXbrl2
    // has a different code for a null path, HCL9000E.
    record = m_library.CsvCheckToAppendedTable(nullptr, nullptr);
    EXPECT_EQ(record->DetailErrorInfo, "0000-00000-HCL9210E");
}

struct WriteCase {
    const char* name;
    std::string path;  // relative to the temporary folder unless absolute
    const char* text;
    const char* result;
    const char* errors;
    // Kept apart from `path` because the name on disk lacks the surrounding spaces that one case
    // puts into its path. Empty also means that the call must not have created a file.
    std::string writtenAs;  // the file expected afterwards, empty when none
};

class WriteTest : public LibraryTest, public testing::WithParamInterface<WriteCase> {};

TEST_P(WriteTest, WritesWindows31JOrRefuses) {
    const WriteCase& c = GetParam();
    // A relative path is placed in the temporary folder. Empty, absolute and space-led paths stay
    // as they are: joining the empty one to the folder would hide the case it stands for, and the
    // space-led one is built in the next step.
    const std::string path = c.path.empty() || c.path[0] == '/' || c.path[0] == ' '
                                 ? c.path
                                 : m_dir.str() + "/" + c.path;
    // A leading space in the case marks a path to be padded: " out.csv" becomes two spaces, the
    // temporary folder, "/out.csv", a space and a line feed. The padding has to go round the full
    // path, because a space after the folder would belong to the file name.
    const std::string spaced =
        c.path[0] == ' ' ? "  " + m_dir.str() + "/" + c.path.substr(1) + " \n" : path;
    auto record = m_library.CsvWrite(spaced.c_str(), c.text);
    EXPECT_EQ(record->Result, c.result) << c.name;
    EXPECT_EQ(record->DetailErrorInfo, c.errors) << c.name;
    // A write judges no form, so the conformity stays 0 even when it succeeds.
    EXPECT_EQ(record->Conformity, 0);
    // The case with a null text expects no file and so does not enter this branch, where
    // encodeSJIS would be given the null pointer.
    if (!c.writtenAs.empty()) {
        EXPECT_EQ(ReadBytes(m_dir.str() + "/" + c.writtenAs),
                  CLCMacOSNative::encodeSJIS(c.text).value())
            << c.name;
    } else if (!path.empty()) {
        // The temporary folder is new for each case, so a file found here could only come from the
        // refused call.
        EXPECT_FALSE(fs::exists(path)) << c.name << ": nothing is written";
    }
}

// The path is judged by its extension without regard to case (OUT.CSV passes, out.txt and out do
// not), and a missing folder is an error, not something to create. One character that cannot be
// encoded refuses the whole text; it is neither replaced nor left out.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteTest,
    testing::Values(
        WriteCase{"upper-case extension", "OUT.CSV", "a,b\r\n①,㈱,髙\r\n", "S_OK", "", "OUT.CSV"},
        WriteCase{"spaces around the path", " out.csv", "x\r\n", "S_OK", "", "out.csv"},
        WriteCase{"txt", "out.txt", "x", "E_FAIL", "0000-00000-HCL9370E", ""},
        WriteCase{"no dot", "out", "x", "E_FAIL", "0000-00000-HCL9370E", ""},
        WriteCase{"empty path", "", "x", "E_FAIL", "0000-00000-HCL9210E", ""},
        WriteCase{"missing folder", "no/such/out.csv", "x", "E_FAIL", "0000-00000-HCL9240E", ""},
        WriteCase{"not encodable", "emoji.csv", "\xF0\x9F\x98\x80", "E_FAIL", "0000-00000-HCL9560E",
                  ""},
        WriteCase{"null text", "null.csv", nullptr, "E_FAIL", "0000-00000-HCL9560E", ""},
        // Characters without a byte form of their own, which a converter would drop silently.
        WriteCase{"soft hyphen", "shy.csv", "a\u00adb", "E_FAIL", "0000-00000-HCL9560E", ""},
        WriteCase{"zero-width space", "zwsp.csv", "a\u200bb", "E_FAIL", "0000-00000-HCL9560E", ""},
        WriteCase{"right-to-left override", "rlo.csv", "a\u202eb", "E_FAIL", "0000-00000-HCL9560E",
                  ""},
        WriteCase{"byte-order mark", "bom.csv", "\ufeffa", "E_FAIL", "0000-00000-HCL9560E", ""},
        WriteCase{"variation selector", "vs.csv", "髙\ufe00", "E_FAIL", "0000-00000-HCL9560E", ""},
        WriteCase{"ASCII controls", "controls.csv", "\x1a\x1c\x7f", "S_OK", "", "controls.csv"}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(LibraryTest, WriteReplacesALongerFileAndCreatesNothingOnRefusal) {
    // The old file has 100 bytes and the new text six, so a write that did not shorten the file
    // would leave 94 z behind and fail the byte comparison below.
    const std::string path = m_dir.write("out.csv", std::string(100, 'z'));
    // Every ASCII byte, control characters included, is written as itself.
    auto record = m_library.CsvWrite(path.c_str(), "\\~ｱ\x1A\x1C\x7F");
    EXPECT_EQ(record->Result, "S_OK");
    // Backslash and tilde keep their ASCII bytes and the half-width kana becomes the single byte
    // B1. The writer asks only whether a character can be encoded; the checks refuse such kana
    // with HCL8230E.
    EXPECT_EQ(ReadBytes(path), "\x5C\x7E\xB1\x1A\x1C\x7F");

    const std::string refused = m_dir.str() + "/refused.csv";
    // The first character could be written and the second cannot. The refusal must come before the
    // file is created, or a file with the "a" alone would be left.
    record = m_library.CsvWrite(refused.c_str(), "a\xF0\x9F\x98\x80");
    EXPECT_EQ(record->DetailErrorInfo, "0000-00000-HCL9560E");
    EXPECT_FALSE(fs::exists(refused));

    // A null path gets HCL9560E here, whereas an empty path to CsvWrite and a null path to the
    // single-file checks get HCL9210E.
    record = m_library.CsvWrite(nullptr, "x");
    EXPECT_EQ(record->DetailErrorInfo, "0000-00000-HCL9560E");

    // A folder named like a CSV file cannot be written.
    fs::create_directories(m_dir.path() / "folder.csv");
    // The name passes the extension test, so the failure comes from the write itself and has the
    // code of a write error, HCL9940E.
    record = m_library.CsvWrite((m_dir.str() + "/folder.csv").c_str(), "x");
    EXPECT_EQ(record->DetailErrorInfo, "0000-00000-HCL9940E");
}

}  // namespace

namespace {

// ----- replacing a file safely
// --------------------------------------------------------------------

// Makes every write of the library fail with ENOSPC once `room` bytes have been written, as a
// nearly full file system does, for as long as it lives.
class NearlyFullDisk {
public:
    // The write function is one setting for the whole process, so only one of these objects may
    // live at a time. The function keeps a pointer to this object, which is why copying is ruled
    // out below.
    explicit NearlyFullDisk(std::size_t room) {
        CLCMacOSNative::setWriteFunction([room, this](int fd, const void* data, std::size_t size) {
            // The count runs over all writes together, whatever the descriptor. Once the room is
            // used up each further write fails, just as a full disk does not recover by itself.
            if (m_written >= room) {
                errno = ENOSPC;
                return ssize_t{-1};
            }
            // The write that crosses the limit is cut short, not refused. With 65536 bytes of
            // room, a single request of 204800 writes 65536, and the next one fails. The
            // subtraction cannot wrap, because m_written is below `room` here.
            const ssize_t n = ::write(fd, data, std::min(size, room - m_written));
            // A failed write returns -1, which would turn into a huge number as size_t, so only
            // positive counts are added.
            m_written += n > 0 ? static_cast<std::size_t>(n) : 0;
            return n;
        });
    }
    // The function is taken out before m_written goes away; a later write would otherwise use a
    // dead object.
    ~NearlyFullDisk() { CLCMacOSNative::setWriteFunction(nullptr); }
    NearlyFullDisk(const NearlyFullDisk&) = delete;
    NearlyFullDisk& operator=(const NearlyFullDisk&) = delete;

private:
    std::size_t m_written = 0;
};

std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no fixed order, so the names are sorted to make comparison with a
    // literal list possible.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(LibraryTest, AWriteThatRunsOutOfRoomLeavesTheOldFileWhole) {
    // The sizes are chosen so that the failure comes late: the old file has 15 KiB, the room is 64
    // KiB and the new text has 200 KiB. A write straight into the old file would have overwritten
    // all of it before failing.
    const std::string old(15 * 1024, 'o');
    const std::string path = m_dir.write("out.csv", old);
    const std::string text(200 * 1024, 'n');
    {
        // The inner scope ends the shortage, so that the second write below goes through the
        // normal write function.
        const NearlyFullDisk disk(64 * 1024);
        auto record = m_library.CsvWrite(path.c_str(), text.c_str());
        EXPECT_EQ(record->Result, "E_FAIL");
        EXPECT_EQ(record->DetailErrorInfo, "0000-00000-HCL9940E");
    }
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(FolderEntries(m_dir.path()), std::vector<std::string>{"out.csv"})
        << "the unfinished new file must be removed";

    // The same write now succeeds, which shows that the refusal came from the lack of room and
    // that the failed attempt left nothing in the way.
    auto record = m_library.CsvWrite(path.c_str(), text.c_str());
    EXPECT_EQ(record->Result, "S_OK");
    EXPECT_EQ(ReadBytes(path), text);
}

TEST_F(LibraryTest, AWriteKeepsALinkAndTheModeOfTheFileItReplaces) {
    const std::string target = m_dir.write("real/target.csv", "old");
    // Mode 0640 differs from the 0644 that a new file gets under the common umask of 022, so a
    // replacement created with default permissions would be noticed.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const fs::path link = m_dir.path() / "link.csv";
    // A relative link target is resolved from the folder of the link, not from the current folder,
    // so this points to real/target.csv in the temporary folder.
    fs::create_symlink("real/target.csv", link);

    auto record = m_library.CsvWrite(link.c_str(), "new");
    EXPECT_EQ(record->Result, "S_OK");
    // Renaming a new file onto the path as given would put a plain file in place of the link.
    // is_symlink looks at the link itself, while the content and the mode are read from the
    // target.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(target), "new");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A link to a file that does not exist yet creates that file.
    const fs::path dangling = m_dir.path() / "dangling.csv";
    // The folder `real` exists and only the file is absent. The new file must appear at the
    // target's place, with the link still a link.
    fs::create_symlink("real/created.csv", dangling);
    record = m_library.CsvWrite(dangling.c_str(), "x");
    EXPECT_EQ(record->Result, "S_OK");
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(ReadBytes(m_dir.str() + "/real/created.csv"), "x");
}

TEST_F(LibraryTest, AWriteToAFifoIsRefusedWithoutWaitingForAReader) {
    const fs::path fifo = m_dir.path() / "pipe.csv";
    // Opening a FIFO for writing normally blocks until someone opens it for reading, and nobody
    // does here. A blocking open would show as a test that never ends, not as a failed
    // expectation.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto record = m_library.CsvWrite(fifo.c_str(), "x");
    EXPECT_EQ(record->Result, "E_FAIL");
    EXPECT_EQ(record->DetailErrorInfo, "0000-00000-HCL9940E");
    // The pipe must not have been replaced by a regular file of the same name.
    EXPECT_TRUE(fs::is_fifo(fifo));

    // Nor through a link.
    const fs::path link = m_dir.path() / "link.csv";
    fs::create_symlink(fifo, link);
    record = m_library.CsvWrite(link.c_str(), "x");
    EXPECT_EQ(record->DetailErrorInfo, "0000-00000-HCL9940E");
    // The exact list also shows that no temporary file was left beside the link or the pipe.
    EXPECT_EQ(FolderEntries(m_dir.path()), (std::vector<std::string>{"link.csv", "pipe.csv"}));
}

// ----- checks that cannot run are failures ----------------------------------------------------

// An unexpected failure (here an allocation failure raised at each file access in turn) is
// "E_FAIL" with conformity 0 wherever it strikes, never "S_OK": before, one striking while the
// file was read for its report id came out as "S_OK", HCL9250E and HCL9560E, conformity 2.
TEST_F(LibraryTest, AnUnexpectedFailureAtAnyFileAccessIsNeverASuccess) {
    const std::string path = kSamples + "/HOI010_4.0.csv";
    // Becomes true once a raised failure has reached a record. It keeps the loop from passing when
    // no failure took effect.
    bool struckTheVersionStep = false;
    // Each round lets a different access fail. A round whose number lies beyond the last access
    // the check makes throws nothing and must end as a normal success with conformity 1.
    for (int failingAccess = 1; failingAccess <= 12; ++failingAccess) {
        int accesses = 0;
        CLCMacOSNative::setAccessPolicy([&](const std::string&) {
            // Only the access with this exact number throws. In round 3 the first two are allowed,
            // the third throws and later ones are allowed again, so the record shows how one
            // isolated failure is handled.
            if (++accesses == failingAccess) {
                throw std::bad_alloc();
            }
            return true;
        });
        auto record = m_library.CsvCheckToDetailAccountTitle2(path.c_str(), "4.0");
        // The policy refers to the local counter, so it is removed before the round ends, and
        // before the ASSERT, which could leave the test with the policy still installed.
        CLCMacOSNative::setAccessPolicy(nullptr);
        ASSERT_TRUE(record);
        if (record->DetailErrorInfo.find("HCL9560E") != std::string::npos) {
            EXPECT_EQ(record->Result, "E_FAIL") << "failing access " << failingAccess;
            EXPECT_EQ(record->Conformity, 0) << "failing access " << failingAccess;
            EXPECT_EQ(record->DetailErrorInfo, "0000-00000-HCL9560E");
            struckTheVersionStep = true;
        } else {
            EXPECT_EQ(record->Conformity, 1) << "failing access " << failingAccess;
        }
    }
    EXPECT_TRUE(struckTheVersionStep);
}

TEST_F(LibraryTest, AFileAboveTheSizeLimitIsRefusedBeforeItIsRead) {
    const std::string path = m_dir.write("HOI010_4.0.csv", kHoi010Row);
    // Sparse: the size is there without the bytes.
    fs::resize_file(path, CLCMacOSNative::kMaxReadFileSize + 1);
    // Both functions have the same signature, so one loop can call them through member pointers.
    // The first generation refuses this name with HCL9350E when the file is small; getting
    // HCL9230E here shows that the size is judged before the name.
    for (auto check : {&CLICsvConvXML::CsvCheckToDetailAccountTitle2,
                       &CLICsvConvXML::CsvCheckToDetailAccountTitle}) {
        auto record = (m_library.*check)(path.c_str(), "4.0");
        EXPECT_EQ(record->Result, "E_FAIL");
        EXPECT_EQ(record->DetailErrorInfo, "0000-00000-HCL9230E");
        EXPECT_EQ(record->Conformity, 0);
    }
    fs::resize_file(path, CLCMacOSNative::kMaxReadFileSize);
    EXPECT_EQ(CLCMacOSNative::getFileSize(path), CLCMacOSNative::kMaxReadFileSize);
}

// Without a bundle nothing is read from the current folder, even when it holds a definition
// folder of the very name.
TEST_F(LibraryTest, AMissingBundleLoadsNoDefinitionFromTheCurrentFolder) {
    // The current folder is given a real definition and a conforming sample. A library that fell
    // back to the relative path would find all it needs and report success, so the failure
    // expected below can only come from the missing bundle.
    fs::create_directories(m_dir.path() / "AccountTitle");
    fs::copy_file(kBundle + "/AccountTitle/HOI010_4.0_vld.xml",
                  m_dir.path() / "AccountTitle" / "HOI010_4.0_vld.xml");
    fs::copy_file(kSamples + "/HOI010_4.0.csv", m_dir.path() / "HOI010_4.0.csv");
    // The current folder belongs to the whole process. It is changed for one call and restored
    // before the expectations, so other tests and the removal of the temporary folder are not
    // affected.
    const fs::path saved = fs::current_path();
    fs::current_path(m_dir.path());
    UseBundle(m_dir.str() + "/missing");
    // The bare name is found through the current folder, so the input file itself is readable.
    // HCL9240E therefore speaks of the definition; an input file that is missing gives HCL9230E.
    auto record = m_library.CsvCheckToDetailAccountTitle2("HOI010_4.0.csv", "4.0");
    fs::current_path(saved);
    EXPECT_EQ(record->Result, "E_FAIL");
    EXPECT_EQ(record->DetailErrorInfo, "0000-00000-HCL9240E");
    EXPECT_EQ(record->Conformity, 0);
}

}  // namespace
