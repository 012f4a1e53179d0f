// Folder choice, single-file checks and the CSV write, driven through the real program.
#include "CLHostOperations.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <vector>

#include <quarvel/CLIAccessPolicy.h>
#include <quarvel/CLICsvConvXML.h>

#include "CLHostAccessPolicy.h"
#include "LumbraHostFixture.h"

namespace fs = std::filesystem;

namespace {

// Returns a set, so tests do not depend on the order in which the host lists the files:
// "b.txt|a.csv" and "a.csv|b.txt" compare equal. An empty text gives an empty set.
std::set<std::string> split(const std::string& text) {
    std::set<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, '|');) {
        parts.insert(part);
    }
    return parts;
}

// Reads the file byte for byte, so that line ends count in comparisons. A missing file reads as an
// empty string.
std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CLHostOperationsTest : public LumbraHostFixture {
protected:
    void SetUp() override {
        LumbraHostFixture::SetUp();
        // Brings up the host that the later requests talk to. The INI file does not exist; that
        // fails this one request, but the host keeps serving.
        request("CsvConvStartProcess", {{"iniFile", "none.ini"}});
    }

    // A folder as the user sees it: two files, a sub-folder and a hidden file.
    fs::path makeUserFolder(const std::string& name) {
        // Only a.csv and b.txt should reach the file list. The hidden file and the one in the
        // sub-folder are there to be left out.
        const fs::path folder = makeFolder(name);
        copyFixture("HOI020_4.0_sample.csv", folder / "a.csv");
        std::ofstream(folder / "b.txt") << "b";
        std::ofstream(folder / ".hidden") << "h";
        copyFixture("HOI020_4.0_sample.csv", folder / "sub" / "c.csv");
        return folder;
    }

    CLPlistValue chooseFolder(const fs::path& folder, const char* operation = "GetFolderPath") {
        // The answer has to be in place before the request is sent, because the dialog opens while
        // the host is handling it.
        answerDialog("folder " + folder.string());
        return request(operation);
    }

    // Reads the bookmark table from the store itself, so registration is checked apart from what
    // the host replies.
    std::set<std::string> bookmarkKeys() {
        std::optional<CLStoreError> error;
        const auto keys = store()->getBookmarkPathList(&error);
        return {keys.begin(), keys.end()};
    }
};

TEST_F(CLHostOperationsTest, FolderChoiceRegistersTheFilesOfTheFolder) {
    const fs::path folder = makeUserFolder("books");
    // The host reports the folder with a final slash, so a file name can be appended to it
    // directly.
    const std::string folderPath = folder.string() + "/";

    const auto kind0 = chooseFolder(folder);
    EXPECT_EQ(kind0["result"], "S_OK");
    EXPECT_EQ(kind0["folderPath"], folderPath);
    EXPECT_EQ(split(kind0["fileName"]), (std::set<std::string>{"a.csv", "b.txt"}));
    EXPECT_EQ(kind0["detailErrorInfo"], "");
    EXPECT_EQ(bookmarkKeys(), (std::set<std::string>{folderPath + "a.csv", folderPath + "b.txt"}));

    // This variant leaves the name list empty but still registers a bookmark for both files.
    const auto kind1 = chooseFolder(folder, "GetFolderPath2");
    // The bookmark value is compared with itself: the test fixes which keys are present and the
    // other values, not what the bookmark contains.
    EXPECT_EQ(kind1, (CLPlistValue{{"folderPath", folderPath},
                                   {"fileName", ""},
                                   {"detailErrorInfo", ""},
                                   {"result", "S_OK"},
                                   {"bookmark", kind1["bookmark"]}}));
    EXPECT_EQ(bookmarkKeys().size(), 2u);
}

TEST_F(CLHostOperationsTest, EmptyFolderAndCancelledChoice) {
    const fs::path books = makeUserFolder("books");
    chooseFolder(books);
    // Taken before the cancelled choice, to show that cancelling changes nothing in the table.
    const auto before = bookmarkKeys();

    answerDialog("cancel");
    const auto cancelled = request("GetFolderPath");
    // Cancelling has a result of its own, S_FALSE with empty values, and is not reported as an
    // error.
    EXPECT_EQ(cancelled["result"], "S_FALSE");
    EXPECT_EQ(cancelled["folderPath"], "");
    EXPECT_EQ(cancelled["fileName"], "");
    EXPECT_EQ(cancelled["detailErrorInfo"], "");
    EXPECT_EQ(bookmarkKeys(), before) << "a cancelled choice keeps the old bookmarks";

    const fs::path empty = makeFolder("empty");
    // An empty folder is a successful choice without names. The bookmarks of the earlier folder
    // must disappear, or its files would stay readable after the user moved on.
    const auto chosen = chooseFolder(empty);
    EXPECT_EQ(chosen["result"], "S_OK");
    EXPECT_EQ(chosen["folderPath"], empty.string() + "/");
    EXPECT_EQ(chosen["fileName"], "");
    EXPECT_TRUE(bookmarkKeys().empty()) << "a new choice replaces the bookmark table";
}

struct CheckCase {
    const char* operation;
    int check;  // 0, 1, 2: the three library checks
};

// Calls the library in the test's own process to get the reference answer for a path. The style
// version must equal the one sent in the requests, or the two answers could not be compared. Any
// number other than 0 and 1 selects the appended-table check.
std::unique_ptr<CLICsvConvResultXML> checkDirectly(int check, const std::string& path) {
    CLICsvConvXML library;
    switch (check) {
        case 0:
            return library.CsvCheckToDetailAccountTitle(path.c_str(), "4.0");
        case 1:
            return library.CsvCheckToDetailAccountTitle2(path.c_str(), "4.0");
        default:
            return library.CsvCheckToAppendedTable(path.c_str(), "4.0");
    }
}

// With a bookmark the host checks the file; without one (a file the user never chose) the
// library must answer as for a file that is not there.
TEST_F(CLHostOperationsTest, SingleChecksReadOnlyBookmarkedFiles) {
    const fs::path folder = makeUserFolder("books");
    chooseFolder(folder);
    const fs::path granted = folder / "a.csv";
    // Holds the same contents as the chosen file, so a difference in the answers can come only
    // from the missing bookmark.
    const fs::path notChosen = copyFixture("HOI020_4.0_sample.csv", m_root / "other" / "a.csv");
    const fs::path missing = m_root / "other" / "missing.csv";

    const std::vector<CheckCase> cases = {
        {"CsvCheckToDetailAccountTitle", 0},
        {"CsvCheckToDetailAccountTitle2", 1},
        {"CsvCheckToAppendedTable", 2},
    };
    bool libraryTellsFilesApart = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        const auto onFile = checkDirectly(c.check, granted.string());
        const auto onNothing = checkDirectly(c.check, missing.string());
        // One check that answers differently for a present and a missing file is enough to make
        // the test meaningful. If none does, the comparisons below prove nothing about access, and
        // the test ends as skipped.
        libraryTellsFilesApart |= onFile->DetailErrorInfo != onNothing->DetailErrorInfo;

        const auto withBookmark =
            request(c.operation, {{"filePath", granted.string()}, {"styleVersion", "4.0"}});
        EXPECT_EQ(withBookmark["result"], onFile->Result);
        EXPECT_EQ(withBookmark["detailErrorInfo"], onFile->DetailErrorInfo);
        // For check 0 the host is expected to store "0" whatever the record holds; the other two
        // pass on the library's number as text.
        EXPECT_EQ(withBookmark["conformity"],
                  c.check == 0 ? "0" : std::to_string(onFile->Conformity));

        const auto withoutBookmark =
            request(c.operation, {{"filePath", notChosen.string()}, {"styleVersion", "4.0"}});
        // The file exists, yet the expected answer is the one for the missing path: the refusal
        // must look the same as absence.
        EXPECT_EQ(withoutBookmark["result"], onNothing->Result);
        EXPECT_EQ(withoutBookmark["detailErrorInfo"], onNothing->DetailErrorInfo);
        EXPECT_EQ(withoutBookmark["conformity"],
                  c.check == 0 ? "0" : std::to_string(onNothing->Conformity));
    }
    if (!libraryTellsFilesApart) {
        GTEST_SKIP() << "the conversion library answers a present and a missing file alike "
                        "(checks not filled in yet), so access could not be told apart";
    }
}

// After the choice the chosen file is swapped for another one with checkable contents: the
// check must find no file rather than read the other one.
TEST_F(CLHostOperationsTest, SingleChecksNeverReadWhatReplacedTheChosenFile) {
    const fs::path folder = makeFolder("chosen");
    const fs::path chosen = folder / "HOI020_4.0.csv";
    const fs::path other =
        copyFixture("HOI020_4.0_sample.csv", m_root / "other" / "HOI020_4.0.csv");
    const auto onOther = checkDirectly(1, other.string());
    const auto onNothing = checkDirectly(1, (m_root / "other" / "missing.csv").string());
    // If the library answered both alike, reading the wrong file would go unnoticed and the test
    // would pass without showing anything.
    ASSERT_NE(onOther->DetailErrorInfo, onNothing->DetailErrorInfo);

    const std::pair<const char*, std::function<void()>> swaps[] = {
        {"symbolic link to a file never chosen",
         [&] {
             // The old file has to go first, because a symbolic link cannot be created over an
             // existing path.
             fs::remove(chosen);
             fs::create_symlink(other, chosen);
         }},
        {"deleted and made again",
         [&] {
             fs::remove(chosen);
             // The path is the same as the chosen one, but the file behind it is new, so a check
             // that compared paths alone would read it.
             fs::copy_file(other, chosen);
         }},
    };
    for (const auto& [name, swap] : swaps) {
        SCOPED_TRACE(name);
        // After the first round this path is a link to the other file. Without the removal, the
        // next line would write through the link and spoil the reference contents.
        fs::remove(chosen);
        std::ofstream(chosen) << "not a statement\n";
        chooseFolder(folder);
        // Swapped after the choice and before the check, so the bookmark was made for the first
        // file while the path now leads to the second.
        swap();
        const auto data = request("CsvCheckToDetailAccountTitle2",
                                  {{"filePath", chosen.string()}, {"styleVersion", "4.0"}});
        EXPECT_EQ(data["detailErrorInfo"], onNothing->DetailErrorInfo);
        EXPECT_EQ(data["result"], onNothing->Result);
    }
}

// A Windows-31J name (from an unpacked archive) and a name with "|": the page splits the list
// it gets, joins the folder path and each name, and the check finds the very file.
TEST_F(CLHostOperationsTest, OddFileNamesStayCheckable) {
    const fs::path folder = makeFolder("archive");
    // The first name is not valid UTF-8 and the second contains the list separator, so neither
    // could pass through the list unchanged.
    const std::vector<std::string> names = {"\x8a\x94\x8e\xae.csv", "a|b.csv"};
    for (const auto& name : names) {
        copyFixture("HOI020_4.0_sample.csv", folder / name);
    }
    const auto chosen = chooseFolder(folder);
    ASSERT_EQ(chosen["result"], "S_OK");
    const std::set<std::string> parts = split(chosen["fileName"]);
    // Each troublesome byte becomes a percent sign and two hex digits: 8A turns into %8A and "|"
    // into %7C. The escaped separator no longer splits the second name, so exactly two parts come
    // back.
    EXPECT_EQ(parts, (std::set<std::string>{"%8A%94%8E%AE.csv", "a%7Cb.csv"}));
    // Both files are copies of one fixture, so the answer for the first serves as the reference
    // for both.
    const auto onFile = checkDirectly(1, (folder / names[0]).string());
    const auto onNothing = checkDirectly(1, (folder / "missing.csv").string());
    ASSERT_NE(onFile->DetailErrorInfo, onNothing->DetailErrorInfo);
    for (const auto& part : parts) {
        SCOPED_TRACE(part);
        // The path is sent with the name still escaped, as taken from the list; the host has to
        // find the real file from it.
        const auto data = request("CsvCheckToDetailAccountTitle2",
                                  {{"filePath", chosen["folderPath"].get<std::string>() + part},
                                   {"styleVersion", "4.0"}});
        EXPECT_EQ(data["result"], onFile->Result);
        EXPECT_EQ(data["detailErrorInfo"], onFile->DetailErrorInfo);
    }
}

TEST_F(CLHostOperationsTest, CsvWriteWritesTheChosenFile) {
    const fs::path target = makeFolder("out") / "result.csv";
    const fs::path reference = makeFolder("reference") / "result.csv";
    const std::string text = "名前,金額\r\n①㈱,100\r\n";
    // The library writes a reference file directly. The host's file must later match it in every
    // byte, and its reply must match this record.
    const auto expected = CLICsvConvXML().CsvWrite(reference.c_str(), text.c_str());

    answerDialog("save " + target.string());
    const auto data = request("CsvWrite", {{"writeData", text}, {"defaultFileName", "result.csv"}});
    EXPECT_EQ(data["result"], expected->Result);
    EXPECT_EQ(data["detailErrorInfo"], expected->DetailErrorInfo);
    ASSERT_TRUE(fs::exists(target)) << "the save dialog makes the file";
    EXPECT_EQ(readBytes(target), readBytes(reference));
}

// A text the library refuses (a wave dash U+301C, an emoji: no Windows-31J form) or a write
// that cannot be done leaves the chosen file exactly as it was, and makes no file where there
// was none.
TEST_F(CLHostOperationsTest, FailedCsvWriteLeavesTheChosenFileAsItWas) {
    const fs::path folder = makeFolder("out");
    const fs::path existing = folder / "kept.csv";
    const fs::path fresh = folder / "fresh.csv";
    for (const std::string text : {"名前〜,1\r\n", "a,\xF0\x9F\x98\x80\r\n"}) {
        SCOPED_TRACE(text);
        // The reference call writes to a folder of its own, so it cannot touch the files whose
        // state is checked below.
        const auto expected =
            CLICsvConvXML().CsvWrite((makeFolder("reference") / "x.csv").c_str(), text.c_str());
        // The test rests on the library refusing these texts; if it accepted one, there would be
        // no failure to observe.
        ASSERT_EQ(expected->Result, "E_FAIL");
        for (const fs::path& target : {existing, fresh}) {
            // Written again in each round, so both checks at the end apply to either target: the
            // existing file must keep these bytes and the fresh one must not appear.
            std::ofstream(existing, std::ios::binary) << "old contents\r\n";
            answerDialog("save " + target.string());
            const auto data =
                request("CsvWrite", {{"writeData", text}, {"defaultFileName", "x.csv"}});
            EXPECT_EQ(data["result"], "E_FAIL");
            EXPECT_EQ(data["detailErrorInfo"], expected->DetailErrorInfo);
            EXPECT_EQ(readBytes(existing), "old contents\r\n");
            EXPECT_FALSE(fs::exists(fresh));
        }
    }
    EXPECT_FALSE(fs::exists(uidFolder() / "Temp")) << "the host's own copy is gone";
}

TEST_F(CLHostOperationsTest, CancelledSaveWritesNothing) {
    answerDialog("cancel");
    const auto data = request("CsvWrite", {{"writeData", "a,b"}, {"defaultFileName", "x.csv"}});
    // Compares the whole store: the arguments stay as they were, and nothing is added except an
    // empty detail and S_FALSE.
    EXPECT_EQ(data, (CLPlistValue{{"writeData", "a,b"},
                                  {"defaultFileName", "x.csv"},
                                  {"detailErrorInfo", ""},
                                  {"result", "S_FALSE"}}));
    EXPECT_FALSE(fs::exists(makeFolder("out") / "x.csv"));
}

// The save file is swapped for a link to a file the user never chose while the text is being
// converted (after the library's last look at the path): the write must not land in that file.
class CsvWriteInProcessTest : public LumbraHostFixture {
protected:
    void TearDown() override {
        // The policies set in the test refer to its local variables, which no longer exist at this
        // point, so the policy must be removed before anything asks it again.
        CLIAccessPolicy::setAccessPolicy(nullptr);
        LumbraHostFixture::TearDown();
    }
};

// Writes twice. The first run counts how often the library asks for access, and the second swaps
// the file at the last of those questions, when no later question could notice the change.
TEST_F(CsvWriteInProcessTest, LinkSwappedInDuringTheWriteIsNeverWrittenThrough) {
    const fs::path folder = makeFolder("out");
    const fs::path chosen = folder / "result.csv";
    const fs::path secret = makeFolder("private") / "secret.csv";
    std::ofstream(secret) << "secret\n";
    ASSERT_TRUE(store());
    CLHostAccessPolicy::install();

    // How often the library asks the policy during one write.
    int questions = 0;
    // Takes the place of the installed policy but passes each question on to it, so the answers
    // stay those of the host.
    CLIAccessPolicy::setAccessPolicy([&](const std::string& path) {
        ++questions;
        return CLHostAccessPolicy::allows(path);
    });
    std::ofstream(chosen) << "old\n";
    answerDialog("save " + chosen.string());
    store()->replaceAppGroup({{"writeData", "a,b\r\n"}, {"defaultFileName", "result.csv"}},
                             nullptr);
    // Called directly instead of through the running host, because the policy set above applies
    // only within this process.
    CLHostOperations().csvWrite(kUid);
    // Only a completed write gives a usable count; one that stopped early would have asked fewer
    // questions.
    ASSERT_EQ(store()->getAppGroupForSingle("result", nullptr), CLPlistValue("S_OK"));
    ASSERT_GT(questions, 0);

    const int last = questions;
    int asked = 0;
    CLIAccessPolicy::setAccessPolicy([&](const std::string& path) {
        // The answer is worked out before the swap, so it still refers to the chosen file. If the
        // first run asked three times, the link appears during the third question, after that
        // answer is fixed.
        const bool allowed = CLHostAccessPolicy::allows(path);
        if (++asked == last) {
            fs::remove(chosen);
            fs::create_symlink(secret, chosen);
        }
        return allowed;
    });
    answerDialog("save " + chosen.string());
    store()->replaceAppGroup({{"writeData", "c,d\r\n"}, {"defaultFileName", "result.csv"}},
                             nullptr);
    CLHostOperations().csvWrite(kUid);
    // The second run must ask equally often. With fewer questions the swap would not have
    // happened, and with more it would not have come at the last one.
    EXPECT_EQ(asked, last);
    EXPECT_EQ(readBytes(secret), "secret\n");
    EXPECT_EQ(store()->getAppGroupForSingle("result", nullptr), CLPlistValue("E_FAIL"));
    // The failed write must leave the link in place as well: it neither follows it nor replaces it
    // with a new file.
    EXPECT_TRUE(fs::is_symlink(chosen));
}

}  // namespace
