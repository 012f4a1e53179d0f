#include "CLHostURL.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

struct UrlCase {
    const char* url;
    const char* operation;
    const char* uid;
};

TEST(CLHostURLTest, OperationAndUniqueIdFollowTheQueryRules) {
    const std::vector<UrlCase> cases = {
        {"Lumbra://CsvWrite?uid=ABC", "CsvWrite", "ABC"},
        {"Lumbra://CsvWrite?uid=ABC=DEF", "CsvWrite", ""},
        {"Lumbra://CsvWrite?id=ABC", "CsvWrite", ""},
        {"Lumbra://CsvWrite?uid=", "CsvWrite", ""},
        {"Lumbra://CsvWrite?uid=A&x=1", "CsvWrite", ""},
        {"Lumbra://CsvWrite", "CsvWrite", ""},
        // Taken literally: no percent-decoding of the id.
        {"Lumbra://CsvWrite?uid=a%2Fb", "CsvWrite", "a%2Fb"},
        {"Lumbra://CsvWrite?uid=ABC#top", "CsvWrite", "ABC"},
        {"Lumbra://CsvWrite/extra?uid=ABC", "CsvWrite", "ABC"},
        {"Lumbra://CsvCheckToXbrl?uid=ABC", "CsvCheckToXbrl", "ABC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        CLHostURL url;
        ASSERT_TRUE(url.parse(c.url));
        EXPECT_TRUE(url.isHostScheme());
        EXPECT_EQ(url.operation(), c.operation);
        EXPECT_EQ(CLHostURL::uniqueIdFromQuery(url.query()), c.uid);
    }
}

TEST(CLHostURLTest, SchemeIsTheHostsInAnyLetterCaseOnly) {
    CLHostURL url;
    ASSERT_TRUE(url.parse("lumbra://GetFolderPath?uid=x"));
    EXPECT_TRUE(url.isHostScheme());
    ASSERT_TRUE(url.parse("https://GetFolderPath?uid=x"));
    EXPECT_FALSE(url.isHostScheme());
    EXPECT_FALSE(url.parse("GetFolderPath?uid=x"));
    EXPECT_FALSE(url.parse("://GetFolderPath"));
}

}  // namespace
