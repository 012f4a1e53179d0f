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

}  // namespace
