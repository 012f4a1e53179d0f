// Definitions parsed once per process: a file is parsed again only when it changed, a broken one
// fails every time, and the XML platform stays up between library calls.
#include "CLCDefinitionCache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CLCCheckScope.h"
#include "CLCDOMParser.h"
#include "CLCUtility.h"
#include "CLCXmlPlatform.h"
#include "CursorWalk.h"
#include "TestTempDir.h"

namespace {

std::string RootName(const std::string& path) {
    CLCDOMParser parser;
    if (!parser.ParseDefinition(path)) {
        return "(failed)";
    }
    return parser.GetNodeName() + "/" + parser.GetAttribute("v");
}

// Gives the file another modification time than it had, as a later save would.
void Touch(const std::string& path, long seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(DefinitionCache, AnUnchangedFileIsParsedOnceAndAChangedOneAgain) {
    TestTempDir folder;
    const std::string path = folder.write("d.xml", "<root v=\"1\"/>");
    Touch(path, 1000);
    EXPECT_EQ(RootName(path), "root/1");
    const auto first = CLCDefinitionCache::Get(path);
    EXPECT_EQ(CLCDefinitionCache::Get(path), first);  // the same document

    // Same size, new time: read again.
    folder.write("d.xml", "<root v=\"2\"/>");
    Touch(path, 2000);
    EXPECT_EQ(RootName(path), "root/2");
    EXPECT_NE(CLCDefinitionCache::Get(path), first);

    // Replaced by another file with the old time: read again.
    const std::string other = folder.write("e.xml", "<other v=\"3\"/>");
    Touch(other, 2000);
    ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
    EXPECT_EQ(RootName(path), "other/3");

    // Its permissions changed, contents and times the same: looked at anew, since whether it
    // may be read was judged when it was kept.
    const auto kept = CLCDefinitionCache::Get(path);
    EXPECT_EQ(CLCDefinitionCache::Get(path), kept);
    ASSERT_EQ(::chmod(path.c_str(), 0400), 0);
    EXPECT_NE(CLCDefinitionCache::Get(path), kept);
}

// Within one check a definition is looked at once; the next check sees a change.
TEST(DefinitionCache, WithinOneCheckTheFileIsLookedAtOnce) {
    TestTempDir folder;
    const std::string path = folder.write("d.xml", "<root v=\"1\"/>");
    Touch(path, 1000);
    std::shared_ptr<const CLCDOMParser> first;
    {
        const CLCCheckScope check;
        const std::uint64_t call = CLCCheckScope::Current();
        EXPECT_NE(call, 0u);
        first = CLCDefinitionCache::Get(path);
        folder.write("d.xml", "<root v=\"2\"/>");
        Touch(path, 2000);
        {
            const CLCCheckScope inner;  // the same check
            EXPECT_EQ(CLCCheckScope::Current(), call);
            EXPECT_EQ(CLCDefinitionCache::Get(path), first);
        }
        EXPECT_EQ(CLCDefinitionCache::Get(path), first);
    }
    EXPECT_EQ(CLCCheckScope::Current(), 0u);
    EXPECT_NE(CLCDefinitionCache::Get(path), first);
    const CLCCheckScope next;
    EXPECT_EQ(RootName(path), "root/2");
}

TEST(DefinitionCache, ABrokenOrMissingFileFailsEveryTimeAndIsNotKept) {
    TestTempDir folder;
    const std::string broken = folder.write("broken.xml", "<root>");
    for (const std::string& path : {broken, folder.str() + "/missing.xml"}) {
        for (int i = 0; i < 2; ++i) {
            CLCUtility::ClearErrorInfo();
            EXPECT_EQ(RootName(path), "(failed)") << path;
            EXPECT_EQ(CLCUtility::GetError(), "0000-00000-HCL9560E") << path;
        }
        EXPECT_EQ(CLCDefinitionCache::Get(path), nullptr);
    }
    CLCUtility::ClearErrorInfo();
}

TEST(DefinitionCache, KeepsAtMostItsBound) {
    TestTempDir folder;
    for (std::size_t i = 0; i < CLCDefinitionCache::kMaxEntries + 5; ++i) {
        const std::string path = folder.write("f" + std::to_string(i) + ".xml", "<r v=\"x\"/>");
        EXPECT_EQ(RootName(path), "r/x");
    }
    EXPECT_EQ(CLCDefinitionCache::Size(), CLCDefinitionCache::kMaxEntries);
    CLCDefinitionCache::Clear();
    EXPECT_EQ(CLCDefinitionCache::Size(), 0u);
}

// The attribute names the XML library itself sees on the cursor's element.
std::vector<std::string> AttributeNames(const CLCDOMParser& parser) {
    std::vector<std::string> names;
    const auto* attributes = parser.m_pCurrentNode->getAttributes();
    for (XMLSize_t i = 0; attributes != nullptr && i < attributes->getLength(); ++i) {
        char* name = XERCES_CPP_NAMESPACE::XMLString::transcode(attributes->item(i)->getNodeName());
        names.emplace_back(name);
        XERCES_CPP_NAMESPACE::XMLString::release(&name);
    }
    names.emplace_back("noSuchAttribute");
    return names;
}

void ExpectSharedReadsAsFresh(const std::string& file) {
    CLCDOMParser fresh;
    CLCDOMParser shared;
    ASSERT_TRUE(fresh.Initialize());
    ASSERT_TRUE(fresh.Parse(file)) << file;
    ASSERT_TRUE(shared.ParseDefinition(file)) << file;
    CompareCursorWalks(fresh, shared, AttributeNames, [&](bool same, const std::string& what) {
        EXPECT_TRUE(same) << file << ": " << what;
        return same;
    });
}

// A shared definition answers from a table built once; it must read exactly as the document.
TEST(DefinitionCache, ASharedDefinitionReadsAsTheParsedDocumentInEveryShippedFile) {
    namespace fs = std::filesystem;
    std::size_t files = 0;
    for (const auto& entry :
         fs::recursive_directory_iterator(fs::path(LUMBRA_SOURCE_DIR) / "Quarvel" / "resources")) {
        if (entry.path().extension() != ".xml") {
            continue;
        }
        ExpectSharedReadsAsFresh(entry.path().string());
        ++files;
    }
    EXPECT_GT(files, 20u);
}

// Text, comments, processing instructions and an entity's element between and inside the
// elements: the moves skip them as the document's own moves do.
TEST(DefinitionCache, ASharedDefinitionMovesAsTheDocumentPastNodesThatAreNoElements) {
    TestTempDir folder;
    ExpectSharedReadsAsFresh(folder.write(
        "mixed.xml",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e \"<x a='1'/>\">]>\n<!-- before -->\n"
        "<r v=\"1\">text<!-- c --><?pi data?><a/>\n  <b k=\"2\">inner<c/>&e;</b>&e;tail"
        "<d><e1/><e2>t</e2></d><empty></empty></r>\n<!-- after -->\n"));
}

TEST(DefinitionCache, NonAsciiNamesAndValuesReadAsWritten) {
    TestTempDir folder;
    const std::string path =
        folder.write("j.xml", "<定義 名前=\"金額\" v=\"1\"><item name=\"振出年月日\"/></定義>");
    CLCDOMParser shared;
    ASSERT_TRUE(shared.ParseDefinition(path));
    EXPECT_EQ(shared.GetNodeName(), "定義");
    EXPECT_EQ(shared.GetAttribute("名前"), "金額");
    EXPECT_EQ(shared.GetAttribute("missing"), "");
    ASSERT_EQ(shared.MoveFirstChild(), 0);
    EXPECT_EQ(shared.GetAttribute("name"), "振出年月日");
}

TEST(XmlPlatform, StaysUpWhenItsLastUserIsGone) {
    const long before = CLCXmlPlatform::Users();
    {
        const CLCXmlPlatform::Guard guard;
        ASSERT_TRUE(guard.Held());
        EXPECT_EQ(CLCXmlPlatform::Users(), before + 1);
    }
    EXPECT_EQ(CLCXmlPlatform::Users(), before);
    // Still usable without setting it up again.
    EXPECT_NE(XERCES_CPP_NAMESPACE::XMLPlatformUtils::fgMemoryManager, nullptr);
}

}  // namespace
