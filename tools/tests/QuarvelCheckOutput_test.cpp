// The program's main outputs in both languages: each says its key texts in the language asked
// for, every line fits 80 terminal columns, and --json is the same in both.
#include <gtest/gtest.h>

#include <unistd.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "CLCLoadResource.h"
#include "QuarvelCheckReport.h"

namespace fs = std::filesystem;

namespace {

// Runs the built program through a shell in a temporary folder and looks for expected phrases in
// the text it prints. SetUpTestSuite fills the folder once, Run starts the program there and
// returns its output, and TearDownTestSuite removes the folder. One test goes through a table of
// commands in English and Japanese and measures the lines; the other compares the JSON text of the
// two languages. Both tests work in the same folder, so a file written by one run is still there
// for the next.
const fs::path kProgram = fs::path(LUMBRA_BINARY_DIR) / "bin" / "quarvel-check";
const fs::path kFixtures = fs::path(LUMBRA_TEST_FIXTURES);
const fs::path kSamples = fs::path(LUMBRA_SOURCE_DIR) / "samples";

// A folder of short names, so that no line is long for its paths: the bundle as "b", the
// fixtures beside it.
class Output : public ::testing::Test {
protected:
    // The process id keeps test processes that run at once apart. The folder is removed first
    // because an id can come round again, and creating the link or copying a file throws when the
    // name already exists.
    static void SetUpTestSuite() {
        s_folder = fs::temp_directory_path() / ("quarvel-check-output-" + std::to_string(getpid()));
        fs::remove_all(s_folder);
        fs::create_directories(s_folder / "st");
        fs::create_directory_symlink(CLCLoadResource().getBundlePath(), s_folder / "b");
        fs::copy_file(kFixtures / "prepass" / "HOI020_4.0.csv", s_folder / "HOI020_4.0.csv");
        fs::copy_file(kSamples / "detail" / "HOI020_4.0_content-errors.csv",
                      s_folder / "HOI020_4.0_content-errors.csv");
        // The statement lies in a folder of its own because the cases pass "st" as a directory,
        // both to xbrl and to checking by names.
        fs::copy_file(kFixtures / "statements" / "HOT010_3.0_PL.csv",
                      s_folder / "st" / "HOT010_3.0_PL.csv");
    }
    // remove_all deletes the link "b" itself and does not follow it, so the bundle stays
    // untouched.
    static void TearDownTestSuite() { fs::remove_all(s_folder); }

    // The program's standard output and error, run in the folder; `input` is a printf format
    // for standard input (null: none).
    static std::string Run(const std::string& lang, const std::string& arguments,
                           const char* input) {
        // The empty LC_ALL and LC_MESSAGES and the neutral LANG leave --lang as the one source of
        // Japanese. XDG_DATA_HOME names a folder the setup does not create, which keeps the user's
        // own data folder out of the result. Without input, /dev/null ends a read at once instead
        // of waiting at a terminal. The input stands in single quotes, so it must hold none
        // itself, and a percent sign in it would be a printf conversion.
        const std::string command =
            "cd '" + s_folder.string() + "' && " +
            (input != nullptr ? "printf '" + std::string(input) + "' | " : "") +
            "env LC_ALL= LC_MESSAGES= LANG=C.UTF-8 QUARVEL_BUNDLE_PATH=b NO_COLOR=1 "
            "XDG_DATA_HOME=no-user-data '" +
            kProgram.string() + "' --lang " + lang + " " + arguments +
            (input != nullptr ? "" : " < /dev/null") + " 2>&1";
        std::string output;
        FILE* pipe = popen(command.c_str(), "r");
        // A shell that cannot be started gives empty text, which fails the key searches and the
        // check for non-empty JSON.
        if (pipe == nullptr) {
            return output;
        }
        std::array<char, 4096> buffer{};
        // fread returns 0 at the end of the output or on an error. Appending by length keeps zero
        // bytes too.
        for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
            output.append(buffer.data(), n);
        }
        // pclose waits for the command to end. Its status is not passed on, so the tests judge the
        // text alone.
        pclose(pipe);
        return output;
    }

    static fs::path s_folder;
};

fs::path Output::s_folder;

// Each key may occur anywhere in the output, and the order of the keys is not checked. A null
// szInput reads /dev/null, while "" gives a pipe that carries no bytes.
struct Case {
    const char* szName;
    const char* szArguments;  // "{lang}" stands for the language, for files written
    const char* szInput;
    std::vector<std::string> vecEnglish;
    std::vector<std::string> vecJapanese;
};

// For "ja", "write out-{lang}.csv" becomes "write out-ja.csv", so the run in one language does not
// meet the file written in the other.
std::string WithLanguage(std::string arguments, const std::string& lang) {
    // The search starts again from the front after each replacement; it ends because the language
    // put in does not itself contain "{lang}".
    for (std::size_t at; (at = arguments.find("{lang}")) != std::string::npos;) {
        arguments.replace(at, 6, lang);
    }
    return arguments;
}

TEST_F(Output, EachMainOutputSpeaksTheLanguageAskedForWithinEightyColumns) {
    const Case cases[] = {
        {"help",
         "--help",
         nullptr,
         {"usage: quarvel-check", "check a breakdown statement", "Exit status: 0 only"},
         {"使い方: quarvel-check", "内訳書を検査する", "終了状態: すべてのファイル"}},
        {"detail2 with layout faults",
         "detail2 HOI020_4.0.csv 4.0",
         nullptr,
         {"Result: S_OK\nConformity: 2 (examined; only content errors)\n", "line 1, column 1: ",
          "Faults of every line", "  line 2: 20列（この様式は18列）\n", "  line 3: 空行\n"},
         {"処理結果: S_OK\n適合区分: 2（検査済み、誤りは内容のみ）\n", "1行目 1列: ",
          "全行の書式の誤り", "  2行目: 20列（この様式は18列）\n", "  3行目: 空行\n"}},
        {"detail2 with content errors",
         "detail2 HOI020_4.0_content-errors.csv 4.0",
         nullptr,
         {"What the columns expect:\n", "  line 2, column 16 金額 \"2800000円\":\n",
          "    expects: 金額: 必須", "    because: \"2800000円\""},
         {"各列に書くもの:\n", "  2行目 16列 金額 \"2800000円\":\n", "    期待: 金額: 必須",
          "    理由: \"2800000円\""}},
        {"xbrl",
         "xbrl st 3.0",
         nullptr,
         {"Result: S_OK\nFiles: 1\n", "HOT010_3.0_PL.csv: result 1 incomplete",
          "0008-00000-HCL9840E  line 8: ", "    line 11: 6列（この様式は5列）\n"},
         {"処理結果: S_OK\nファイル数: 1\n", "HOT010_3.0_PL.csv: 結果 1 不完全",
          "0008-00000-HCL9840E  8行目: ", "    11行目: 6列（この様式は5列）\n"}},
        {"by names",
         "HOI020_4.0.csv st",
         nullptr,
         {"HOI020_4.0.csv (detail2 4.0): content errors\n", "    because: 見出し行",
          "st/HOT010_3.0_PL.csv (xbrl 3.0): content errors\n", "  line 11: 6列",
          "Summary: 0 conforming, 2 with content errors, 0 not examined\n"},
         {"HOI020_4.0.csv (detail2 4.0): 内容に誤りあり\n", "    理由: 見出し行",
          "st/HOT010_3.0_PL.csv (xbrl 3.0): 内容に誤りあり\n", "  11行目: 6列",
          "結果: 適合 0件、内容に誤りあり 2件、未検査 0件\n"}},
        {"write", "write out-{lang}.csv", "a,b\\r\\n", {"Result: S_OK\n"}, {"処理結果: S_OK\n"}},
        {"write nothing",
         "write empty-{lang}.csv",
         "",
         {"standard input is empty; nothing was written"},
         {"標準入力が空なので何も書いていない"}},
        {"forms",
         "forms",
         nullptr,
         {"REPORT  VERSION  COMMAND   DEFINITION  FISCAL YEARS",
          "HOI030  4.0      detail2   shipped     from 2024-03    売掛金",
          "report versions have a definition"},
         {"様式ID  版       コマンド  定義        事業年度",
          "HOI030  4.0      detail2   同梱        2024-03から     売掛金", "の様式の版のうち"}},
        {"fix",
         "fix HOI020_4.0.csv HOI020_4.0_{lang}.csv",
         nullptr,
         {"  lines 4-5: line end → CR LF\n", "  line 1: header row removed\n",
          "  line 2: 2 empty column(s) past the form's 18 removed\n",
          "  line 3: blank line removed\n",
          "  line 5: left alone: the form has no format kind \"9\"\n",
          "  6 changes, 1 line left alone\n", "\nThe copy:\n", "Summary: 0 conforming"},
         {"  4～5行目: 改行 → CR LF\n", "  1行目: 見出し行を削除\n",
          "  2行目: 様式の18列を超える空の列を2列削除\n", "  3行目: 空行を削除\n",
          "  5行目: そのまま: この様式にフォーマット区分「9」はない\n",
          "  変更 6件、そのままの行 1行\n", "\n写し:\n", "結果: 適合 0件"}},
    };
    for (const Case& c : cases) {
        // As a std::string, lang is compared with "en" by its text; a plain pointer would be
        // compared by address.
        for (const std::string lang : {"en", "ja"}) {
            const std::string output = Run(lang, WithLanguage(c.szArguments, lang), c.szInput);
            for (const std::string& key : lang == "en" ? c.vecEnglish : c.vecJapanese) {
                EXPECT_NE(output.find(key), std::string::npos)
                    << c.szName << " (" << lang << "): " << key << "\n"
                    << output;
            }
            // Width is counted in terminal columns, not bytes: "空行" takes 6 bytes in UTF-8 but is
            // two wide characters.
            std::istringstream lines(output);
            for (std::string line; std::getline(lines, line);) {
                EXPECT_LE(QuarvelCheckReport::Columns(line), QuarvelCheckReport::kWidth)
                    << c.szName << " (" << lang << "): " << line;
            }
        }
    }
}

// Run merges standard error into the text, so a message there that differed between the languages
// would fail the comparison too.
TEST_F(Output, JsonIsTheSameInEitherLanguage) {
    for (const char* arguments : {"--json HOI020_4.0.csv st", "--json detail2 HOI020_4.0.csv 4.0",
                                  "--json xbrl st 3.0", "--json forms"}) {
        const std::string english = Run("en", arguments, nullptr);
        // Two runs that both printed nothing would compare equal, so the first must have printed
        // something.
        EXPECT_FALSE(english.empty()) << arguments;
        EXPECT_EQ(Run("ja", arguments, nullptr), english) << arguments;
    }
}

}  // namespace
