#include "CLFileUrl.h"

#include <gtest/gtest.h>

namespace {

TEST(FileUrlTest, PathsAndUrlsConvertBothWays) {
    struct Case {
        std::string path;
        std::string url;
    };
    const Case cases[] = {
        {"/a/b.csv", "file:///a/b.csv"},
        {"/a b/100%.csv", "file:///a%20b/100%25.csv"},
        {"/申告/a#1?.csv", "file:///%E7%94%B3%E5%91%8A/a%231%3F.csv"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CLFileUrlFromPath(c.path), c.url) << c.path;
        EXPECT_EQ(CLPathFromUrlText(c.url), c.path) << c.url;
    }
}

TEST(FileUrlTest, PathTextRemovesEveryFileSchemeAndRefusesBrokenEscapes) {
    EXPECT_EQ(CLPathFromUrlText("file:///a/file:///b"), "/a//b");
    EXPECT_EQ(CLPathFromUrlText("/plain/path.csv"), "/plain/path.csv");
    EXPECT_EQ(CLPathFromUrlText("file:///a%2"), "");
    EXPECT_EQ(CLPathFromUrlText("file:///a%00b"), "") << "no NUL inside a path";
    EXPECT_EQ(CLPathFromUrlText("S_FALSE"), "S_FALSE");
}

// Names the page gets are UTF-8 without "|"; ordinary names are unchanged, and every name can
// be had back byte for byte.
TEST(FileUrlTest, PathTextsAreUtf8WithoutSeparatorAndReversible) {
    struct Case {
        std::string path;
        std::string text;
    };
    const Case cases[] = {
        {"/申告/a b 100%.csv", "/申告/a b 100%.csv"},
        {"/a|b.csv", "/a%7Cb.csv"},
        {"/\x8a\x94\x8e\xae.csv", "/%8A%94%8E%AE.csv"},  // 株式 in Windows-31J
        {"/x%41.csv", "/x%2541.csv"},                    // would read as an escape
        {"/x%4g%", "/x%4g%"},
        {"/\xe7\x94", "/%E7%94"},  // a UTF-8 sequence cut short
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CLPathTextFromPath(c.path), c.text) << c.path;
        EXPECT_EQ(CLPathFromPathText(c.text), c.path) << c.text;
    }
}

}  // namespace
