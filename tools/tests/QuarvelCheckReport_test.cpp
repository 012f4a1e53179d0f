// The report's frame: lines within 80 terminal columns with the location kept whole, and the
// HTML page escaping what files hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "CLCLoadResource.h"
#include "QuarvelCheckHtml.h"
#include "QuarvelCheckReport.h"

namespace {

// Terminal columns of a UTF-8 line: ASCII one, everything else two (no half-width kana here).
std::size_t Columns(const std::string& line) {
    std::size_t columns = 0;
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        columns += byte < 0x80 ? 1 : (byte & 0xC0) == 0xC0 ? 2 : 0;
    }
    return columns;
}

TEST(ReportWrap, LinesFitEightyColumnsAndTheLocationStaysWhole) {
    const std::string location = "  2行目 16列 金額 \"2800000円\": ";
    const struct {
        std::string first;
        std::string text;
        std::size_t lines;
    } cases[] = {
        {location, "HCL9620E 短い", 1},
        {location, "HCL9620E 読み込んだCSVファイルの設定値が正しくありません。", 2},
        {"  line 2: ", std::string(200, 'x'), 3},
        {"  line 2: ",
         "words of an English message that go on and on well past the end of "
         "one line of eighty columns",
         2},
    };
    for (const auto& c : cases) {
        const std::string wrapped = QuarvelCheckReport::Wrap(c.first, c.text, "      ");
        EXPECT_EQ(wrapped.rfind(c.first, 0), 0u) << wrapped;
        std::istringstream lines(wrapped);
        std::string line;
        std::size_t count = 0;
        std::string joined;
        while (std::getline(lines, line)) {
            ++count;
            EXPECT_LE(Columns(line), QuarvelCheckReport::kWidth) << line;
            joined += count == 1 ? line.substr(c.first.size()) : line.substr(6);
        }
        EXPECT_EQ(count, c.lines) << wrapped;
        // Only a space at a break may go; no character of the message is lost.
        std::string text = c.text;
        std::string compact = joined;
        std::erase(text, ' ');
        std::erase(compact, ' ');
        EXPECT_EQ(compact, text);
    }
}

TEST(ReportHtml, WhatAFileHoldsIsShownAsTextNeverAsMarkup) {
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "html";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "HOI010_4.0_<b>.csv";
    std::ofstream(file, std::ios::binary) << "1,0,<script>x</script>,\"&amp;\",,,,\r\n";
    QuarvelCheckFileResult result;
    result.strPath = file.string();
    result.strCommand = "detail2";
    result.strVersion = "4.0";
    result.verdict = QuarvelCheckFileResult::Verdict::kContentErrors;
    QuarvelCheckEntry entry;
    entry.nLine = 1;
    entry.nColumn = 3;
    entry.strValue = "<script>x</script>";
    entry.strCode = "HCL9620E";
    entry.strExpected = "金融機関名: <i>";
    result.vecEntries.push_back(entry);
    QuarvelCheckHtml html(CLCLoadResource().getBundlePath());
    html.Add(result);
    const std::string page = html.Page();
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_EQ(page.find("<i>"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;x&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(page.find("&amp;amp;"), std::string::npos);
    EXPECT_NE(page.find("<td class=\"fault\">&lt;script&gt;"), std::string::npos);
    // No request leaves the page: a policy that allows nothing but its own style.
    EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
}

}  // namespace
