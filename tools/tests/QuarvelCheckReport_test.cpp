// The report's frame: lines within 80 terminal columns with the location kept whole, and the
// HTML page escaping what files hold.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "CLCLoadResource.h"
#include "QuarvelCheckCsv.h"
#include "QuarvelCheckDefinition.h"
#include "QuarvelCheckEntries.h"
#include "QuarvelCheckHtml.h"
#include "QuarvelCheckNames.h"
#include "QuarvelCheckReport.h"
#include "QuarvelCheckText.h"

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

// Japanese breaks between any two characters, but a line never starts with a closing mark (、。）
// 」, the long-vowel mark, small kana) nor ends with an opening one; a quoted value or command
// stays whole when it fits a line.
TEST(ReportWrap, NoLineStartsWithAClosingMarkAndQuotedTextStaysWhole) {
    const std::string first = "  line 2: ";  // 10 columns: 35 wide characters fill the line
    const auto wide = [](const char* character, std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            text += character;
        }
        return text;
    };
    const struct {
        std::string text;
        std::string secondLine;  // how the second line starts after the indent
    } cases[] = {
        {wide("あ", 35) + "。次の文", "あ。"},
        {wide("あ", 35) + "、次", "あ、"},
        {wide("あ", 35) + "）", "あ）"},
        {wide("あ", 35) + "」です", "あ」"},
        {wide("ア", 35) + "ッチ", "アッ"},
        {wide("ア", 35) + "ーム", "アー"},
        {wide("あ", 34) + "「い」", "「い」"},
        {wide("あ", 30) + " \"quarvel-check fix HOI010_4.0.csv\"", "\"quarvel-check fix"},
    };
    for (const auto& c : cases) {
        const std::string wrapped = QuarvelCheckReport::Wrap(first, c.text, "      ");
        const std::size_t end = wrapped.find('\n');
        ASSERT_NE(end, std::string::npos) << wrapped;
        EXPECT_EQ(wrapped.compare(end + 1 + 6, c.secondLine.size(), c.secondLine), 0) << wrapped;
        std::istringstream lines(wrapped);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LE(Columns(line), QuarvelCheckReport::kWidth) << line;
        }
    }
}

// The language of the frame: --lang first, then the first of LC_ALL, LC_MESSAGES and LANG that
// is set and not empty.
TEST(ReportLanguage, TheOptionThenTheLocaleOfMessagesInTheUsualOrder) {
    const struct {
        const char* szOption;
        const char* szAll;  // null: unset
        const char* szMessages;
        const char* szLang;
        bool bJapanese;
    } cases[] = {
        {"", nullptr, nullptr, "ja_JP.UTF-8", true},
        {"", nullptr, nullptr, "C.UTF-8", false},
        {"", nullptr, nullptr, nullptr, false},
        {"", "C", nullptr, "ja_JP.UTF-8", false},
        {"", "ja_JP.eucJP", nullptr, "C", true},
        {"", "", "ja_JP.UTF-8", "C", true},
        {"", nullptr, "en_US.UTF-8", "ja_JP.UTF-8", false},
        {"", nullptr, "", "ja_JP.UTF-8", true},
        {"en", "ja_JP.UTF-8", nullptr, nullptr, false},
        {"ja", "C", "C", "C", true},
    };
    const char* const names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string saved[3];
    bool wasSet[3];
    for (int i = 0; i < 3; ++i) {
        const char* value = std::getenv(names[i]);
        wasSet[i] = value != nullptr;
        saved[i] = value != nullptr ? value : "";
    }
    for (const auto& c : cases) {
        const char* const values[] = {c.szAll, c.szMessages, c.szLang};
        for (int i = 0; i < 3; ++i) {
            if (values[i] != nullptr) {
                setenv(names[i], values[i], 1);
            } else {
                unsetenv(names[i]);
            }
        }
        EXPECT_EQ(QuarvelCheckReport::JapaneseWanted(c.szOption), c.bJapanese)
            << c.szOption << " " << (c.szAll ? c.szAll : "-") << " "
            << (c.szMessages ? c.szMessages : "-") << " " << (c.szLang ? c.szLang : "-");
    }
    for (int i = 0; i < 3; ++i) {
        if (wasSet[i]) {
            setenv(names[i], saved[i].c_str(), 1);
        } else {
            unsetenv(names[i]);
        }
    }
}

// A finding of the pass over every line on a file the library accepted is a note: shown as one,
// in JSON too, and the file still conforms.
TEST(ReportNotes, ANoteOnAConformingFileFailsNothing) {
    QuarvelCheckFileResult result;
    result.strPath = "HOI020_4.0.csv";
    result.strCommand = "detail2";
    result.strVersion = "4.0";
    result.verdict = QuarvelCheckFileResult::Verdict::kConforms;
    QuarvelCheckEntry note;
    note.nLine = 7;
    note.strFault = "blank";
    note.strMessage = "空行";
    note.bNote = true;
    result.vecEntries.push_back(note);
    const struct {
        bool bJson;
        bool bJapanese;
        std::string strShown;
    } cases[] = {
        {false, false, "HOI020_4.0.csv (detail2 4.0): conforms\n  note: line 7: 空行\n"},
        {false, true, "HOI020_4.0.csv (detail2 4.0): 適合\n  注: 7行目: 空行\n"},
        {true, false, "\"fault\":\"blank\",\"note\":true"},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        QuarvelCheckReport report(out, c.bJson, false);
        report.SetJapanese(c.bJapanese);
        report.Print(result);
        EXPECT_EQ(report.Finish(), 0);
        EXPECT_NE(out.str().find(c.strShown), std::string::npos) << out.str();
    }
}

// A date is written as era code, year, month and day in columns of their own: an entry on any
// of them shows the whole date, and names the column the library named when it is not the
// date's first. The entries are those the library gives for such lines.
TEST(ReportDate, AnEntryOnADateShowsTheWholeDate) {
    const struct {
        const char* szName;
        const char* szText;  // UTF-8, written as Windows-31J
        const char* szEntry;
        const char* szEnglish;
        const char* szJapanese;
        std::size_t nFirst;
        std::size_t nLast;
        const char* szWhole;
    } cases[] = {
        // The library names the first column for the date as a whole (Heisei ended in April).
        {"HOI020_4.0.csv",
         "2,0,,,株式会社南風物産,4,31,05,01,5,06,04,15,横浜銀行,関内支店,1500,,\r\n",
         "0001-00006-HCL9620E", "line 1, columns 6-9 振出年月日 \"4,31,05,01\": ",
         "1行目 6-9列 振出年月日 \"4,31,05,01\": ", 6, 9, "4,31,05,01"},
        // ... and an inner column for that part alone: the month lost its leading zero.
        {"HOI020_4.0.csv",
         "2,0,,,株式会社南風物産,5,05,12,15,5,06,4,15,横浜銀行,関内支店,1500,,\r\n",
         "0001-00012-HCL9620E",
         "line 1, column 12 (month) of columns 10-13 支払期日 \"5,06,4,15\": ",
         "1行目 10-13列のうち12列（月） 支払期日 \"5,06,4,15\": ", 10, 13, "5,06,4,15"},
        // The record as the library numbers them, after an empty first line.
        {"HOI020_4.0.csv",
         "\r\n2,0,,,株式会社南風物産,5,05,12,15,5,06,04,15,横浜銀行,関内支店,1500,,\r\n"
         "2,0,,,株式会社南風物産,4,31,05,01,5,06,04,15,横浜銀行,関内支店,1500,,\r\n",
         "0002-00006-HCL9620E", "line 2, columns 6-9 振出年月日 \"4,31,05,01\": ",
         "2行目 6-9列 振出年月日 \"4,31,05,01\": ", 6, 9, "4,31,05,01"},
        // A date at the end of a record that ends inside it: the cells it has, and what is
        // missing.
        {"HOI070_4.0.csv",
         "7,0,土地,事務所,100.5,東京都千代田区,1000,5,06,04,01,売却,1000,900,株式会社南風物産,"
         "東京都,5,6\r\n",
         "0001-00018-HCL9620E",
         "line 1, column 18 (year) of columns 17-19 売却物件の取得年月 \"5,6\" (no column 19): ",
         "1行目 17-19列のうち18列（年） 売却物件の取得年月 \"5,6\"（19列なし）: ", 17, 19, "5,6"},
        {"HOI070_4.0.csv",
         "7,0,土地,事務所,100.5,東京都千代田区,1000,5,06,04,01,売却,1000,900,株式会社南風物産,"
         "東京都,5\r\n",
         "0001-00017-HCL9620E",
         "line 1, columns 17-19 売却物件の取得年月 \"5\" (no columns 18-19): ",
         "1行目 17-19列 売却物件の取得年月 \"5\"（18-19列なし）: ", 17, 19, "5"},
        // Any other column is shown as it was.
        {"HOI020_4.0.csv",
         "2,0,,,株式会社南風物産,5,05,12,15,5,06,04,15,横浜銀行,関内支店,2800000円,,\r\n",
         "0001-00016-HCL9620E", "line 1, column 16 金額 \"2800000円\": ",
         "1行目 16列 金額 \"2800000円\": ", 16, 16, "2800000円"},
    };
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "dates";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szText);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const std::filesystem::path file = folder / c.szName;
        std::ofstream(file, std::ios::binary) << *QuarvelCheckText::ToWindows31j(c.szText);
        const QuarvelCheckTarget target = QuarvelCheckNames::Infer(file.string());
        QuarvelCheckCsv csv;
        std::string error;
        ASSERT_TRUE(csv.Load(file.string(), error)) << error;
        const std::shared_ptr<const QuarvelCheckDefinition> definition =
            QuarvelCheckDefinition::Shared(
                QuarvelCheckDefinition::FileFor(CLCLoadResource().getBundlePath(),
                                                target.strReportId, target.strVersion),
                target.strVersion, error);
        ASSERT_NE(definition, nullptr) << error;
        QuarvelCheckFileResult result;
        result.vecEntries =
            QuarvelCheckEntries::DescribeFile(c.szEntry, &csv, definition.get(), true);
        ASSERT_EQ(result.vecEntries.size(), 1u);
        const QuarvelCheckEntry& entry = result.vecEntries.front();
        EXPECT_EQ(QuarvelCheckReport::Location(entry, false), c.szEnglish);
        EXPECT_EQ(QuarvelCheckReport::Location(entry, true), c.szJapanese);
        const nlohmann::ordered_json json = QuarvelCheckReport::ToJson(result)["entries"][0];
        EXPECT_EQ(json["column"], entry.nColumn);
        EXPECT_EQ(json["value"], entry.strValue);
        EXPECT_EQ(json["firstColumn"], c.nFirst);
        EXPECT_EQ(json["lastColumn"], c.nLast);
        EXPECT_EQ(json["wholeValue"], c.szWhole);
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
