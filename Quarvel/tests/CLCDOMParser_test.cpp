/*
 * Checks how the XML parser reads a definition and how its cursor moves over the elements. Most
 * tests share a fixture that empties the process-wide error list and initialises the parser, then
 * parse a file or a text and compare the cursor's answers or the errors left behind. Moves answer
 * 0 when the cursor moved and -1 when it stayed, and a failed parse leaves a single HCL9560E
 * entry. Later tests build documents in a temporary folder to fix what a document may pull in from
 * outside itself and how far its entities may expand.
 */
#include "CLCDOMParser.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "CLCLog.h"
#include "CLCUtility.h"
#include "TestTempDir.h"

// Debian's Xerces-C deliberately leaks the external-subset entity declaration of every document
// type with an external DTD (its fix for the external-DTD use-after-free). The parser never reads
// that DTD, but the scanner still takes this path; the leak sanitizer is told so.
extern "C" const char* __lsan_default_suppressions() {
    // The pattern is matched against function names in the allocation's stack. The namespace
    // carries the Xerces version, so a build against another series needs this text changed.
    return "leak:xercesc_3_2::XMLScanner::scanProlog\n";
}

namespace {

// Comparing the whole list with this one entry also shows that no second error was added.
const std::vector<std::string> kUnexpectedErrorOnly{"0000-00000-HCL9560E"};

// Gives each test an initialised parser and an empty error list. The list and the record count are
// globals, so whatever an earlier test left in them would otherwise show up in the comparisons
// here.
class DOMParserTest : public ::testing::Test {
protected:
    void SetUp() override {
        CLCUtility::ClearErrorInfo();
        g_nRecordCount = 0;
        ASSERT_TRUE(parser.Initialize());
    }
    void TearDown() override {
        parser.Terminate();
        CLCUtility::ClearErrorInfo();
    }

    CLCDOMParser parser;
};

TEST_F(DOMParserTest, CursorWalksElementsOnly) {
    ASSERT_TRUE(parser.Parse(Fixture("definition_ok.xml")));
    EXPECT_TRUE(g_mlErrors.empty());
    EXPECT_EQ(parser.GetNodeName(), "definition");
    EXPECT_EQ(parser.GetAttribute("version"), "1.0");

    ASSERT_EQ(parser.MoveFirstChild(), 0);
    EXPECT_EQ(parser.GetAttribute("reportId"), "HOI010");
    ASSERT_EQ(parser.MoveFirstChild(), 0);  // past white space and a comment
    EXPECT_EQ(parser.GetNodeName(), "item");
    EXPECT_EQ(parser.GetAttribute("name"), "金額");
    EXPECT_EQ(parser.GetAttribute("absent"), "");
    // HasChild and MoveFirstChild count differently: text makes HasChild true, but the cursor
    // steps only onto elements. A true answer is therefore no promise that the move will succeed.
    EXPECT_TRUE(parser.HasChild());          // its text counts
    EXPECT_EQ(parser.MoveFirstChild(), -1);  // text only: the cursor stays
    EXPECT_EQ(parser.GetAttribute("name"), "金額");

    ASSERT_EQ(parser.MoveNextSibling(), 0);
    EXPECT_EQ(parser.GetAttribute("name"), "摘要");
    EXPECT_FALSE(parser.HasChild());
    // A failed move leaves the cursor where it was, which the unchanged name on the next line
    // shows.
    EXPECT_EQ(parser.MoveNextSibling(), -1);
    EXPECT_EQ(parser.GetAttribute("name"), "摘要");

    ASSERT_EQ(parser.MoveParent(), 0);
    ASSERT_EQ(parser.MoveNextSibling(), 0);  // the second report
    EXPECT_EQ(parser.GetAttribute("reportVR"), "2.0");
    EXPECT_EQ(parser.MoveNextSibling(), -1);  // only a comment follows

    // Two steps up lead from the report to the root element and then to the document node, which
    // has a name but no attributes and no parent.
    ASSERT_EQ(parser.MoveParent(), 0);
    ASSERT_EQ(parser.MoveParent(), 0);  // the document node
    EXPECT_EQ(parser.GetNodeName(), "#document");
    EXPECT_EQ(parser.GetAttribute("version"), "");
    EXPECT_EQ(parser.MoveParent(), -1);

    ASSERT_EQ(parser.MoveRoot(), 0);
    EXPECT_EQ(parser.GetNodeName(), "definition");
}

// Before Initialize, Parse fails with an error, moves answer -1 and the getters give empty texts,
// so a caller that skipped it gets failures and not a crash.
TEST(DOMParserLifecycle, NothingWorksBeforeInitializeAndTerminateAllowsAFreshStart) {
    CLCUtility::ClearErrorInfo();
    CLCDOMParser parser;
    EXPECT_FALSE(parser.Parse(Fixture("definition_ok.xml")));
    EXPECT_EQ(g_mlErrors, kUnexpectedErrorOnly);
    EXPECT_EQ(parser.MoveRoot(), -1);
    EXPECT_EQ(parser.MoveFirstChild(), -1);
    EXPECT_EQ(parser.MoveNextSibling(), -1);
    EXPECT_EQ(parser.MoveParent(), -1);
    EXPECT_FALSE(parser.HasChild());
    EXPECT_EQ(parser.GetNodeName(), "");
    EXPECT_EQ(parser.GetAttribute("a"), "");

    CLCUtility::ClearErrorInfo();
    ASSERT_TRUE(parser.Initialize());
    // A repeated Initialize on the same parser is not counted: the single Terminate further down
    // is enough to close it.
    ASSERT_TRUE(parser.Initialize());  // already there
    CLCDOMParser second;               // platform initialisations nest
    ASSERT_TRUE(second.Initialize());
    ASSERT_TRUE(second.Parse(Fixture("definition_ok.xml")));
    // Ending one parser must not take the XML platform away from the other, which parses right
    // after this.
    second.Terminate();
    ASSERT_TRUE(parser.Parse(Fixture("definition_ok.xml")));
    // Terminate also drops the document, so the cursor has nowhere to go until the next Initialize
    // and Parse.
    parser.Terminate();
    EXPECT_EQ(parser.MoveRoot(), -1);
    ASSERT_TRUE(parser.Initialize());
    EXPECT_TRUE(parser.Parse(Fixture("definition_ok.xml")));
    EXPECT_TRUE(g_mlErrors.empty());
}

TEST_F(DOMParserTest, MalformedFileGivesOneUnexpectedErrorAndLogsWhere) {
    TestTempDir home;
    const char* savedHome = std::getenv("HOME");
    const std::string homeBefore = savedHome ? savedHome : "";
    ::setenv("HOME", home.str().c_str(), 1);
    ::setenv(CLCLog::kEnvironmentVariable, "", 1);
    // Called after both variables are set, so that the log goes under the temporary home folder.
    CLCLog::InitDebugDump();

    // A content error is put in the list first to show that a failed parse replaces what was
    // there: only HCL9560E is left afterwards.
    CLCUtility::AddCsvErrorInfo(int64_t{1}, int64_t{1}, "HCL9620E");
    EXPECT_FALSE(parser.Parse(Fixture("definition_malformed.xml")));
    const std::string log = ReadBytes(CLCLog::m_strOutputPath);

    // The log switch is static and would stay on for later tests, so it is turned off before any
    // expectation is checked.
    CLCLog::m_bOutput = false;
    ::unsetenv(CLCLog::kEnvironmentVariable);
    ::setenv("HOME", homeBefore.c_str(), 1);

    EXPECT_EQ(g_mlErrors, kUnexpectedErrorOnly);
    EXPECT_NE(log.find(" CLCDOMParser::Parse--\n想定しないエラーが発生しました。\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(" (行番号: 4, 列番号: "), std::string::npos) << log;
    EXPECT_NE(log.find("[File:CLCDOMParser Line:"), std::string::npos) << log;
    EXPECT_EQ(parser.GetErrorLine(), 4u);  // for callers that name the place without the log

    // The parser stays usable.
    CLCUtility::ClearErrorInfo();
    EXPECT_TRUE(parser.Parse(Fixture("definition_ok.xml")));
    EXPECT_EQ(parser.GetNodeName(), "definition");
    // A successful parse sets the error line back to 0, so a line from an earlier failure is not
    // reported again.
    EXPECT_EQ(parser.GetErrorLine(), 0u);
}

// The byte E9 is é in ISO-8859-1 but no complete character in UTF-8, so this text parses only if
// the encoding argument is used. The value comes back as UTF-8.
TEST_F(DOMParserTest, InMemoryTextUsesTheGivenEncoding) {
    const std::string latin1 = "<a x=\"\xe9\"><b/></a>";
    ASSERT_TRUE(parser.Parse(latin1.c_str(), "memory", "ISO-8859-1"));
    EXPECT_EQ(parser.GetAttribute("x"), "é");
    EXPECT_EQ(parser.MoveFirstChild(), 0);
    EXPECT_EQ(parser.GetNodeName(), "b");

    EXPECT_FALSE(parser.Parse(nullptr, "memory", "UTF-8"));
    EXPECT_FALSE(parser.Parse("<a/>", nullptr, "UTF-8"));
    EXPECT_FALSE(parser.Parse("<a/>", "memory", nullptr));
    EXPECT_FALSE(parser.Parse(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(parser.Parse(Fixture("no_such_definition.xml")));
    // The list is not cleared between the five failing calls, so this also shows that repeated
    // failures leave one entry and do not pile up.
    EXPECT_EQ(g_mlErrors, kUnexpectedErrorOnly);
}

// ----- external entities -----------------------------------------------------------------------

TEST_F(DOMParserTest, EntityInsideTheDefinitionFolderIsRead) {
    // The entity's text becomes part of the tree, so the cursor finds its element like one written
    // in the document itself.
    ASSERT_TRUE(parser.Parse(Fixture("entities/inside.xml")));
    ASSERT_EQ(parser.MoveFirstChild(), 0);
    EXPECT_EQ(parser.GetAttribute("reportId"), "FROM_ENTITY");
}

TEST_F(DOMParserTest, EntityOutsideTheDefinitionFolderIsRefused) {
    EXPECT_FALSE(parser.Parse(Fixture("entities/outside.xml")));
    EXPECT_EQ(g_mlErrors, kUnexpectedErrorOnly);

    // These two documents lie in a temporary folder and name the same file elsewhere, once by its
    // path and once as a file URL. Both spellings have to be refused.
    TestTempDir dir;
    const std::string absolute =
        dir.write("absolute.xml",
                  "<!DOCTYPE d [<!ENTITY s SYSTEM \"" + Fixture("secret.txt") + "\">]><d>&s;</d>");
    const std::string fileUrl =
        dir.write("file_url.xml", "<!DOCTYPE d [<!ENTITY s SYSTEM \"file://" +
                                      Fixture("secret.txt") + "\">]><d>&s;</d>");
    for (const std::string& path : {absolute, fileUrl}) {
        CLCUtility::ClearErrorInfo();
        EXPECT_FALSE(parser.Parse(path)) << path;
        EXPECT_EQ(g_mlErrors, kUnexpectedErrorOnly) << path;
    }
}

// A listening socket on the loopback interface that records whether anyone connected.
class LoopbackListener {
public:
    LoopbackListener() {
        // Non-blocking, so that accept returns at once when nobody has connected instead of
        // hanging the test.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The address leaves the port at 0, so the system picks a free one and getsockname reads
        // it back. If any step fails, m_port stays 0, which the test checks before it goes on.
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::listen(m_fd, 8) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            m_port = ntohs(address.sin_port);
        }
    }
    ~LoopbackListener() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    int port() const { return m_port; }
    bool anyoneConnected() const {
        // The system completes connections and queues them without an accept, so asking once after
        // all the parsing still finds an earlier one. The call takes that connection off the
        // queue.
        const int client = ::accept(m_fd, nullptr, nullptr);
        if (client >= 0) {
            ::close(client);
            return true;
        }
        return false;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

TEST_F(DOMParserTest, NetworkAddressesAreNeverFetched) {
    LoopbackListener listener;
    ASSERT_NE(listener.port(), 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(listener.port());
    TestTempDir dir;

    // The entity is also used in the content, because declaring it alone would not make the parser
    // resolve it.
    const std::string entity = dir.write(
        "entity.xml", "<!DOCTYPE d [<!ENTITY n SYSTEM \"" + base + "/n.xml\">]><d>&n;</d>");
    EXPECT_FALSE(parser.Parse(entity));
    EXPECT_EQ(g_mlErrors, kUnexpectedErrorOnly);

    // An external DTD is skipped, not loaded: the document itself still parses.
    CLCUtility::ClearErrorInfo();
    const std::string dtd =
        dir.write("dtd.xml", "<!DOCTYPE d SYSTEM \"" + base + "/d.dtd\"><d a=\"1\"/>");
    EXPECT_TRUE(parser.Parse(dtd));
    EXPECT_TRUE(g_mlErrors.empty());

    const std::string parameter = dir.write(
        "parameter.xml", "<!DOCTYPE d [<!ENTITY % p SYSTEM \"" + base + "/p.dtd\"> %p;]><d/>");
    // Whether this document parses is left open; what counts is that the parameter entity causes
    // no connection.
    parser.Parse(parameter);

    // One look at the end covers all three documents, as the listener stays open throughout.
    EXPECT_FALSE(listener.anyoneConnected());
}

TEST_F(DOMParserTest, DefinitionFileWithAnExternalDtdInItsFolderDoesNotLoadIt) {
    TestTempDir dir;
    dir.write("d.dtd", "<!ENTITY e \"from the dtd\">");
    const std::string path = dir.write("doc.xml", "<!DOCTYPE d SYSTEM \"d.dtd\"><d>&e;</d>");
    // The entity would only be known from the external DTD, which is never read.
    ASSERT_TRUE(parser.Parse(path));
    EXPECT_EQ(parser.GetNodeName(), "d");
    // The reference to the unknown entity adds nothing to the tree, not even text, so the element
    // counts as empty.
    EXPECT_FALSE(parser.HasChild());
}

TEST_F(DOMParserTest, CursorStartsOnTheRootElementEvenAfterADoctypeOrComment) {
    TestTempDir dir;
    const std::string path =
        dir.write("lead.xml",
                  "<?xml version=\"1.0\"?><!-- lead --><!DOCTYPE d [<!ELEMENT d ANY>]><d><e/></d>");
    ASSERT_TRUE(parser.Parse(path));
    EXPECT_EQ(parser.GetNodeName(), "d");
    ASSERT_EQ(parser.MoveFirstChild(), 0);
    EXPECT_EQ(parser.GetNodeName(), "e");
    // MoveRoot goes from anywhere to the root element, past the comment and the document type that
    // come before it in the document.
    ASSERT_EQ(parser.MoveRoot(), 0);
    EXPECT_EQ(parser.GetNodeName(), "d");
}

// Each level refers ten times to the one below, so e1 stands for 10 copies of the three-letter
// text and e9 for 10^9, about 3 GB from less than a kilobyte of XML. The parse has to fail instead
// of expanding it all.
TEST_F(DOMParserTest, EntityExpansionIsBounded) {
    std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE b [<!ENTITY e0 \"lol\">";
    for (int i = 1; i <= 9; ++i) {
        bomb += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) {
            bomb += "&e" + std::to_string(i - 1) + ";";
        }
        bomb += "\">";
    }
    bomb += "]><b>&e9;</b>";
    EXPECT_FALSE(parser.Parse(bomb.c_str(), "bomb", "UTF-8"));
    EXPECT_EQ(g_mlErrors, kUnexpectedErrorOnly);
}

}  // namespace
