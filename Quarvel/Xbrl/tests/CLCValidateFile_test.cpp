/*
 * Compares the hand matcher for statement file names with its regular expression, and checks which
 * statement kind is read from a name. The comparison joins prefixes, middles and suffixes into
 * about 180,000 names, with the pattern as the reference; the kinds come from a short table.
 */
#include "Xbrl/CLCValidateFile.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "CLCRegex.h"

namespace {

// The name is matched by hand; it must answer as the pattern it stands for, groups included,
// on names built from the pieces that matter and on random middles.
TEST(ValidateFile, NameMatchesItsPattern) {
    const CLCRegex pattern("^HOT010_3\\.0(_(.+?)(_.+)?)?\\.[cC][sS][vV]$");
    const std::vector<std::string> prefixes = {"HOT010_3.0", "HOT010_3x0",  "hot010_3.0",
                                               "HOT010_3.",  "xHOT010_3.0", ""};
    const std::vector<std::string> suffixes = {".csv", ".CSV", ".cSv",   ".csvx", "csv",
                                               ".txt", "",     ".csv\n", ".c",    "_.csv"};
    // The length of 11 keeps the zero byte at the end.
    const std::string bytes("_BSx.\n\r \xE3\x80\0", 11);
    std::mt19937 random(11);
    std::vector<std::string> middles = {"",     "_",      "__",      "_BS", "_BS_", "_BS_x",
                                        "__BS", "_B_S_x", "_BS.csv", "_\n", "_B\rS"};
    for (int i = 0; i < 3000; ++i) {
        // 0 to 6 bytes, so an empty middle occurs too.
        std::string middle(random() % 7, ' ');
        for (char& c : middle) {
            c = bytes[random() % bytes.size()];
        }
        middles.push_back(middle);
    }
    for (const std::string& prefix : prefixes) {
        for (const std::string& middle : middles) {
            for (const std::string& suffix : suffixes) {
                const std::string name = prefix + middle + suffix;
                std::vector<std::string> expected;
                const bool matches = pattern.rgx(name, expected);
                std::array<std::string_view, 3> groups;
                ASSERT_EQ(CLCValidateFile::MatchFileName(name, groups), matches)
                    << "[" << name << "]";
                for (size_t group = 0; matches && group < groups.size(); ++group) {
                    // Entry 0 of the pattern's result is the whole match, hence the shift by one.
                    // HOT010_3.0_BS_1.csv gives _BS_1, BS and _1.
                    ASSERT_EQ(groups[group], expected[group + 1]) << "[" << name << "]";
                }
            }
        }
    }
}

// The dash stands for a valid name without a known kind. In _NT_.csv nothing follows the second
// underscore, so the kind's group grows to "NT_" and is no longer NT.
TEST(ValidateFile, KindIsTheFirstGroupWithoutAnUnderscore) {
    const struct {
        const char* name;
        const char* kind;
    } cases[] = {
        {"HOT010_3.0_BS.csv", "BS"}, {"HOT010_3.0_BS_1.csv", "BS"}, {"HOT010_3.0.CSV", "-"},
        {"HOT010_3.0_XX.csv", "-"},  {"HOT010_3.0__BS.csv", "-"},   {"HOT010_3.0_B_S_1.csv", "-"},
        {"HOT010_3.0_NT_.csv", "-"},
    };
    const CLCValidateFile check;
    for (const auto& c : cases) {
        std::string kind;
        EXPECT_TRUE(check.getFileXBRLType(c.name, kind)) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
    }
    std::string kind = "unchanged";
    // A refused name returns false and leaves the caller's string untouched.
    EXPECT_FALSE(check.getFileXBRLType("HOT010_3.0_BS.txt", kind));
    EXPECT_EQ(kind, "unchanged");
}

}  // namespace
