// quarvel-check: runs one operation of the conversion library from the command line and prints
// its result record, for people or (--json) as one JSON object; or checks files by their names,
// or writes a corrected copy of a file.
#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "CLCLoadResource.h"
#include "CLCMacOSNative.h"
#include "CLCPublicFunction.h"
#include "CLICsvConvXML.h"
#include "QuarvelCheckBatch.h"
#include "QuarvelCheckCommandLine.h"
#include "QuarvelCheckFixer.h"
#include "QuarvelCheckForms.h"
#include "QuarvelCheckHtml.h"
#include "QuarvelCheckLayout.h"
#include "QuarvelCheckNames.h"
#include "QuarvelCheckPrepass.h"
#include "QuarvelCheckReport.h"
#include "QuarvelCheckText.h"
#include "QuarvelCheckUserForms.h"

namespace {

// kExitFailed covers both a file that does not conform and work that could not be done. kExitUsage
// is returned before a command's own function has started.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Every text of the program's own frame, [0] English and [1] Japanese; {1}, {2}, ... stand for
// the values (QuarvelCheckText::Filled).
struct FrameWords {
    // The tables below name these fields in designated initializers, which must follow the order
    // of declaration. A field left out of one language would be a null pointer there, and the code
    // that prints it or makes a string of it does not test for null.
    const char* szUsage;
    const char* szFixUsage;
    const char* szNote;        // a note after a record
    const char* szNoteOfFile;  // the same about one file of a folder
    const char* szTooLarge;
    // This text and those down to szSaveAsWindows31j are pieces of one sentence that
    // DescribeUnreadableFile joins: this one opens it, at most one of the next three follows, and
    // szSaveAsWindows31j closes it. That is why the later pieces begin with their own punctuation.
    const char* szNotWindows31j;
    const char* szSavedUtf8WithBom;
    const char* szSavedUtf8;
    const char* szMixed;
    const char* szSaveAsWindows31j;
    const char* szWriteFromTerminal;
    const char* szWriteEmpty;
    const char* szWriteNul;
};

// A placeholder must mean the same in both languages, since the caller passes one list of values:
// in szMixed {1} is the Windows-31J line and {2} the UTF-8 line. The order in which a sentence
// uses them is free.
constexpr FrameWords kFrameWords[2] = {
    {
        .szUsage =
            "usage: quarvel-check [--json] [--bundle DIR] [--forms DIR] [--prefer-user-forms]\n"
            "                     COMMAND ARGUMENTS\n"
            "       quarvel-check [--json] [--html PAGE] [--bundle DIR] [--forms DIR] [-j N]\n"
            "                     [--] PATH...\n"
            "       quarvel-check [--bundle DIR] fix IN [OUT]\n"
            "       quarvel-check [--bundle DIR] [--forms DIR] define LAYOUT.csv [OUT.xml]\n"
            "\n"
            "  PATH...                        check files and folders by their names: HOI...\n"
            "                                 breakdown statements, HOB... return schedules,\n"
            "                                 HOT010_3.0... financial statements; a folder's\n"
            "                                 own files are checked, its sub-folders listed\n"
            "                                 but not entered; a first PATH named like a\n"
            "                                 command is given as ./NAME or after --\n"
            "  fix      IN [OUT]              write a copy with the mechanical faults\n"
            "                                 corrected (OUT: IN's name in a \"fixed\" folder\n"
            "                                 beside IN)\n"
            "  detail   CSV STYLE_VERSION     check a breakdown statement (first form\n"
            "                                 generation)\n"
            "  detail2  CSV STYLE_VERSION     check a breakdown statement (second form\n"
            "                                 generation)\n"
            "  appended CSV STYLE_VERSION     check a corporation tax return schedule\n"
            "  write    CSV                   write standard input (UTF-8) as a Windows-31J\n"
            "                                 CSV file; empty input (or a terminal) is\n"
            "                                 refused unless --allow-empty is given\n"
            "  xbrl     FOLDER STYLE_VERSION  check a folder of financial-statement CSV files\n"
            "  forms                          list the accepted report ids and versions, and\n"
            "                                 which of them have a definition, shipped or the\n"
            "                                 user's own\n"
            "  define   LAYOUT.csv [OUT.xml]  write the definition of a form from its record\n"
            "                                 layout (OUT: the user folder of definitions),\n"
            "                                 after checking a conforming sample record with\n"
            "                                 it\n"
            "\n"
            "  --lang ja|en   the words around the entries in Japanese or English (default:\n"
            "                 Japanese when the first of LC_ALL, LC_MESSAGES and LANG that is\n"
            "                 set starts with ja_JP)\n"
            "  --help         this text; --version: the program's version\n"
            "  --html PAGE    checking by names: also write the results as one HTML page,\n"
            "                 each file shown as a table with its faulty cells marked\n"
            "  --json         print the result record as one JSON object (bytes of names and\n"
            "                 values that are not UTF-8 become U+FFFD)\n"
            "  --bundle DIR   use the resource bundle DIR (as QUARVEL_BUNDLE_PATH does)\n"
            "  --allow-empty  write: write an empty text\n"
            "  --forms DIR    the folder of your own definitions (default\n"
            "                 $XDG_DATA_HOME/quarvel/forms, or ~/.local/share/quarvel/forms);\n"
            "                 it adds forms the bundle has no definition for\n"
            "  --prefer-user-forms  a definition of yours replaces a shipped one of the same\n"
            "                 form\n"
            "  -j N           PATH...: check N files at once, each in a worker process (1 to\n"
            "                 256; default: one per core); the output keeps the order of the\n"
            "                 names\n"
            "\n"
            "A path that begins or ends with white space is refused: the library would trim\n"
            "it and act on another file.\n"
            "Exit status: 0 only when every file conforms (write, forms: when the result is\n"
            "S_OK), 1 otherwise, 2 for a wrong command line.\n",
        .szFixUsage = "usage: quarvel-check [--bundle DIR] fix IN [OUT]\n",
        .szNote = "Note: {1}",
        .szNoteOfFile = "Note: {1}: {2}",
        .szTooLarge = "the file is larger than 512 MiB, the most a check reads.",
        .szNotWindows31j = "the file is not Windows-31J (Shift-JIS) text",
        .szSavedUtf8WithBom = "; it was saved as UTF-8 with a byte-order mark",
        .szSavedUtf8 = "; it was saved as UTF-8",
        .szMixed = "; it mixes two encodings: line {1} is Windows-31J, line {2} is UTF-8",
        .szSaveAsWindows31j = ". Save it as Windows-31J (Shift-JIS) and check it again.",
        .szWriteFromTerminal = "quarvel-check: write reads the text from standard input, which "
                               "is a terminal; pipe the text in. Nothing was written.",
        .szWriteEmpty = "quarvel-check: standard input is empty; nothing was written "
                        "(--allow-empty writes an empty file)",
        .szWriteNul = "quarvel-check: the text holds a NUL byte; nothing was written",
    },
    {
        .szUsage =
            "使い方: quarvel-check [--json] [--bundle DIR] [--forms DIR]\n"
            "                      [--prefer-user-forms] COMMAND ARGUMENTS\n"
            "        quarvel-check [--json] [--html PAGE] [--bundle DIR] [--forms DIR] [-j N]\n"
            "                      [--] PATH...\n"
            "        quarvel-check [--bundle DIR] fix IN [OUT]\n"
            "        quarvel-check [--bundle DIR] [--forms DIR] define LAYOUT.csv [OUT.xml]\n"
            "\n"
            "  PATH...                        ファイルとフォルダーを名前の示す様式で検査する:\n"
            "                                 HOI... は内訳書、HOB... は別表、HOT010_3.0...\n"
            "                                 は財務諸表。フォルダーはその中のファイルを\n"
            "                                 検査し、サブフォルダーは一覧に示すだけで中には\n"
            "                                 入らない。コマンドと同じ名前の最初の PATH は\n"
            "                                 ./NAME と書くか -- の後に置く\n"
            "  fix      IN [OUT]              機械的な誤りを直した写しを書く（OUT: IN の隣の\n"
            "                                 fixed フォルダーに IN と同じ名前で）\n"
            "  detail   CSV STYLE_VERSION     内訳書を検査する（第1世代の様式）\n"
            "  detail2  CSV STYLE_VERSION     内訳書を検査する（第2世代の様式）\n"
            "  appended CSV STYLE_VERSION     法人税申告書別表を検査する\n"
            "  write    CSV                   標準入力（UTF-8）を Windows-31J の CSV\n"
            "                                 ファイルに書く。空の入力（または端末）は\n"
            "                                 --allow-empty がなければ断る\n"
            "  xbrl     FOLDER STYLE_VERSION  財務諸表の CSV ファイルのフォルダーを検査する\n"
            "  forms                          受け付ける様式IDと版、そのうち定義（同梱のもの\n"
            "                                 または利用者のもの）があるものの一覧\n"
            "  define   LAYOUT.csv [OUT.xml]  記録レイアウトから様式の定義を書く（OUT:\n"
            "                                 利用者の定義のフォルダー）。書く前に、その\n"
            "                                 定義で適合する見本のレコードを検査する\n"
            "\n"
            "  --lang ja|en   結果の周りの言葉を日本語か英語にする（既定: LC_ALL、\n"
            "                 LC_MESSAGES、LANG のうち最初に設定されたものが ja_JP で\n"
            "                 始まれば日本語）\n"
            "  --help         この説明。--version: プログラムの版\n"
            "  --html PAGE    名前での検査: 結果を一つの HTML ページにも書く。各ファイルを\n"
            "                 表で示し、誤りのあるセルに印を付ける\n"
            "  --json         結果レコードを一つの JSON オブジェクトで出す（名前と値の\n"
            "                 UTF-8 でないバイトは U+FFFD になる）\n"
            "  --bundle DIR   リソースバンドル DIR を使う（QUARVEL_BUNDLE_PATH と同じ）\n"
            "  --allow-empty  write: 空のテキストも書く\n"
            "  --forms DIR    利用者の定義のフォルダー（既定 $XDG_DATA_HOME/quarvel/forms、\n"
            "                 または ~/.local/share/quarvel/forms）。バンドルに定義の\n"
            "                 ない様式を加える\n"
            "  --prefer-user-forms  利用者の定義が同じ様式の同梱の定義に代わる\n"
            "  -j N           PATH...: N 個のファイルを同時に、それぞれ別のプロセスで検査する\n"
            "                 （1〜256。既定: コアごとに一つ）。出力は名前の順のまま\n"
            "\n"
            "空白で始まるか終わるパスは断る: ライブラリーがその空白を取り除き、別のファイルを\n"
            "扱ってしまう。\n"
            "終了状態: すべてのファイルが適合するときだけ 0（write、forms: 結果が S_OK の\n"
            "とき）、それ以外は 1、コマンドラインの誤りは 2。\n",
        .szFixUsage = "使い方: quarvel-check [--bundle DIR] fix IN [OUT]\n",
        .szNote = "注: {1}",
        .szNoteOfFile = "注: {1}: {2}",
        .szTooLarge = "ファイルが512 MiBを超えている（検査が読むのは512 MiBまで）。",
        .szNotWindows31j = "ファイルがWindows-31J（シフトJIS）のテキストでない",
        .szSavedUtf8WithBom = "。バイト順マーク付きのUTF-8で保存されている",
        .szSavedUtf8 = "。UTF-8で保存されている",
        .szMixed = "。二つの文字コードが混じっている（{1}行目はWindows-31J、{2}行目はUTF-8）",
        .szSaveAsWindows31j = "。Windows-31J（シフトJIS）で保存し直して、もう一度検査する。",
        .szWriteFromTerminal = "quarvel-check: write は標準入力からテキストを読むが、標準入力が"
                               "端末になっている。テキストをパイプで渡す。何も書いていない。",
        .szWriteEmpty = "quarvel-check: 標準入力が空なので何も書いていない（空のファイルを書く"
                        "には --allow-empty）",
        .szWriteNul = "quarvel-check: テキストに NUL バイトがあるので何も書いていない",
    },
};

// The reference points into a constant table that lasts for the whole run, so callers may keep it.
const FrameWords& FrameWordsFor(bool japanese) {
    return kFrameWords[japanese ? 1 : 0];
}

// What the entries cannot say about the file itself: that it is larger than a check reads, or
// that it is not Windows-31J text (most often because it was saved as UTF-8; the check then
// reports the version as unchecked, HCL9250E). Empty when there is nothing to add.
std::string DescribeUnreadableFile(const std::string& path, const FrameWords& words) {
    // A file whose size cannot be read, or that is empty, gets no note: its bytes have nothing to
    // say about an encoding.
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size == 0) {
        return {};
    }
    // Answered from the size alone, so that a file above the limit is not read just to explain why
    // it was refused.
    if (size > CLCMacOSNative::kMaxReadFileSize) {
        return words.szTooLarge;
    }
    std::string text;
    std::string error;
    QuarvelCheckText::Encoding encoding = QuarvelCheckText::Encoding::kWindows31j;
    const bool decodes =
        QuarvelCheckText::ReadFile(path, CLCMacOSNative::kMaxReadFileSize, text, encoding, error);
    // The test goes by the opening words of ReadFile's error, so the two must change together. A
    // file that cannot be read gives no ground for saying anything about its encoding.
    if (!decodes && error.starts_with("cannot be read")) {
        return {};
    }
    // The file is proper Windows-31J text, so the entries of the record speak for themselves and
    // no note is added.
    if (decodes && encoding == QuarvelCheckText::Encoding::kWindows31j) {
        return {};
    }
    std::string said = words.szNotWindows31j;
    std::size_t sjisLine = 0;
    std::size_t utf8Line = 0;
    // When the file decoded, encoding is one of the two UTF-8 kinds here, because Windows-31J has
    // returned above. When it did not, encoding may still have its starting value, and the error
    // text is searched for the line numbers instead.
    if (encoding == QuarvelCheckText::Encoding::kUtf8WithBom) {
        said += words.szSavedUtf8WithBom;
    } else if (encoding == QuarvelCheckText::Encoding::kUtf8) {
        said += words.szSavedUtf8;
    } else if (std::sscanf(error.c_str(), "mixes two encodings: line %zu is Windows-31J, line %zu",
                           &sjisLine, &utf8Line) == 2) {
        said += QuarvelCheckText::Filled(words.szMixed,
                                         {std::to_string(sjisLine), std::to_string(utf8Line)});
    }
    return said + words.szSaveAsWindows31j;
}

// Prints a note after a record: on standard error beside JSON, wrapped for people.
void PrintNote(const std::string& note, const QuarvelCheckOptions& options) {
    // Standard output must stay one JSON object that a program can parse, so the note goes
    // elsewhere.
    if (options.bJson) {
        std::cerr << note << '\n';
    } else {
        std::cout << QuarvelCheckReport::Wrap("", note, "  ") << '\n';
    }
}

// A bare file name is a file of the current folder.
std::string PathToWrite(const std::string& path) {
    // "out.csv" becomes "./out.csv", while "a/out.csv" and "/tmp/out.csv" stay as they are. The
    // path the library gets therefore has a folder part in each case.
    return path.find('/') == std::string::npos ? "./" + path : path;
}

// All refusals come before the library is called, so a refused run leaves an existing target file
// as it was.
int Write(const QuarvelCheckOptions& options, QuarvelCheckReport& report) {
    // Typing the text is not what this is for: a terminal would most often mean a forgotten
    // pipe, and the end of input would then empty the file.
    const FrameWords& words = FrameWordsFor(report.Japanese());
    // --allow-empty lifts this test as well as the one for empty input, so with it the text may be
    // typed at a terminal.
    if (isatty(STDIN_FILENO) == 1 && !options.bAllowEmpty) {
        std::cerr << QuarvelCheckReport::Wrap("", words.szWriteFromTerminal, "  ") << '\n';
        return kExitFailed;
    }
    // The whole input is held in memory, because the tests below need the complete text before
    // anything is written. The braces keep this a variable; with round brackets the line could be
    // read as a function declaration.
    const std::string text{std::istreambuf_iterator<char>(std::cin),
                           std::istreambuf_iterator<char>()};
    if (text.empty() && !options.bAllowEmpty) {
        std::cerr << QuarvelCheckReport::Wrap("", words.szWriteEmpty, "  ") << '\n';
        return kExitFailed;
    }
    // The library takes the text as a C string: a NUL byte would silently cut it short.
    if (text.find('\0') != std::string::npos) {
        std::cerr << words.szWriteNul << '\n';
        return kExitFailed;
    }
    CLICsvConvXML library;
    const auto record =
        library.CsvWrite(PathToWrite(options.vecArguments[0]).c_str(), text.c_str());
    // The exit status is what PrintRecord returns for the record. Without a record there is
    // nothing to print, and the run counts as failed.
    return record ? report.PrintRecord(*record, false) : kExitFailed;
}

// After the record: the faults of every line that the record does not report (notes when the
// file conforms), then what each faulty cell's column expects and why its value fails it, when
// the file's name gives its form.
void PrintLinesAndExpectations(const CLICsvConvResultXML& record,
                               const QuarvelCheckOptions& options, QuarvelCheckReport& report) {
    // Called for detail2 and appended without --json, whose arguments are the CSV file and the
    // version, so both indexes exist.
    const std::string& path = options.vecArguments[0];
    const std::string& version = options.vecArguments[1];
    // The report id comes from the file's name, not from its content. When the name gives none,
    // definition stays null and the parts that need one are left out.
    const std::string reportId = QuarvelCheckNames::Infer(path).strReportId;
    // When user definitions are in use this is the overlay folder, because UseUserForms has set
    // the variable before the command runs. The definition found here is thus the one the library
    // checked with.
    const std::string bundle = CLCLoadResource().getBundlePath();
    const bool rowKinds = options.strCommand == "detail2";
    std::string error;
    const std::shared_ptr<const QuarvelCheckDefinition> definition =
        reportId.empty()
            ? nullptr
            : QuarvelCheckDefinition::Shared(
                  QuarvelCheckDefinition::FileFor(bundle, reportId, version), version, error);
    // No entries means that the library found no fault, so whatever the line scan finds is marked
    // as a note. Without a definition there is nothing to scan against, and nothing is printed.
    if (record.DetailErrorInfo.empty()) {
        if (definition != nullptr) {
            // Notes on a file the library accepted, read a record at a time.
            std::vector<QuarvelCheckEntry> notes =
                QuarvelCheckPrepass::ScanFile(path, definition.get(), 0);
            QuarvelCheckPrepass::MarkNotes(notes);
            report.PrintFindings(notes);
        }
        return;
    }
    // The file is read once for both lists: its text may be three times its size.
    QuarvelCheckCsv csv;
    const bool haveCsv = csv.Load(path, error);
    // The line scan goes over the whole file and may find faults the library has already entered
    // in the record. NotReported compares the two lists, so that a fault is not printed twice.
    if (haveCsv && definition != nullptr) {
        report.PrintFindings(QuarvelCheckPrepass::NotReported(
            csv, QuarvelCheckPrepass::Scan(csv, *definition),
            QuarvelCheckEntries::Describe(record.DetailErrorInfo, &csv, {})));
    }
    // This runs even when the file could not be loaded or no definition was found; the missing
    // part is passed as null and the entries of the record are still described.
    report.PrintExpectations(QuarvelCheckEntries::DescribeFile(
        record.DetailErrorInfo, haveCsv ? &csv : nullptr, definition.get(), rowKinds));
}

// Shared by the commands detail, detail2 and appended, which differ in the library call alone. The
// status is worked out from the record at the end, not taken from PrintRecord.
int CheckOneFile(const QuarvelCheckOptions& options, QuarvelCheckReport& report) {
    const std::string& command = options.strCommand;
    const char* csv = options.vecArguments[0].c_str();
    const char* version = options.vecArguments[1].c_str();
    CLICsvConvXML library;
    // The last branch takes whatever is neither detail nor detail2, so a further command sent here
    // by kDispatch needs its own branch or it would be checked as a schedule.
    std::unique_ptr<CLICsvConvResultXML> record =
        command == "detail"    ? library.CsvCheckToDetailAccountTitle(csv, version)
        : command == "detail2" ? library.CsvCheckToDetailAccountTitle2(csv, version)
                               : library.CsvCheckToAppendedTable(csv, version);
    if (!record) {
        return kExitFailed;
    }
    report.PrintRecord(*record, true);
    // The JSON output is the record and nothing more, and detail stops at the record too.
    if (!options.bJson && command != "detail") {
        PrintLinesAndExpectations(*record, options, report);
    }
    // A file without entries was read well enough, so it is not opened again to look at its
    // encoding.
    if (!record->DetailErrorInfo.empty()) {
        const FrameWords& words = FrameWordsFor(report.Japanese());
        if (const std::string note = DescribeUnreadableFile(csv, words); !note.empty()) {
            PrintNote(QuarvelCheckText::Filled(words.szNote, {note}), options);
        }
    }
    // As checking by names: 0 only for a file that conforms; content errors and a file that was
    // not examined both give 1.
    return record->Result == "S_OK" && record->Conformity == 1 ? kExitOk : kExitFailed;
}

// 0 only when the folder's composition is sound and every file of it is complete.
int StatementsExitStatus(const CLICsvConvXbrlResultXML& record) {
    // A folder in which no statement file was counted fails too, even when the library reports no
    // error, since nothing was checked.
    if (record.Result != "S_OK" || !record.DetailErrorInfo.empty() ||
        record.XbrlCsvFileCount <= 0) {
        return kExitFailed;
    }
    // "0" stands for a complete file, and one other value is enough to fail the folder: "0", "0",
    // "1" gives exit status 1.
    for (const std::string& kind : record.CheckResultArray) {
        if (kind != "0") {
            return kExitFailed;
        }
    }
    return kExitOk;
}

// The faults of the lines of each statement file that its entries do not report (notes for a
// complete file), by the files of the record.
std::vector<std::vector<QuarvelCheckEntry>> StatementFindings(const CLICsvConvXbrlResultXML& record,
                                                              const std::string& folder) {
    // The result runs parallel to the record's arrays: findings[i] belongs to file i. A file
    // without findings therefore still gets an empty list, as skipping it would shift the later
    // ones to the wrong file.
    std::vector<std::vector<QuarvelCheckEntry>> findings;
    // With 0 columns there is no width to scan against; both branches below are then skipped and
    // the files get empty lists.
    const std::size_t columns = QuarvelCheckPrepass::StatementColumns();
    // The record's arrays may be shorter than its file count. An index past the end gives an empty
    // string instead of a read outside the array.
    const auto at = [](const std::vector<std::string>& array, std::size_t i) {
        return i < array.size() ? array[i] : std::string();
    };
    for (std::size_t i = 0; i < static_cast<std::size_t>(record.XbrlCsvFileCount); ++i) {
        const std::string path =
            (std::filesystem::path(folder) / at(record.CsvFileNameArray, i)).string();
        const std::string entries = at(record.DetailErrorInfoArray, i);
        QuarvelCheckCsv csv;
        std::string error;
        std::vector<QuarvelCheckEntry> found;
        // A file without entries has nothing to compare with, so it can go through ScanFile
        // without being loaded here. A file with entries is loaded, because both the scan and the
        // description of the entries need its text. If the load fails, found stays empty.
        if (columns > 0 && entries.empty()) {
            found = QuarvelCheckPrepass::ScanFile(path, nullptr, columns);
        } else if (columns > 0 && csv.Load(path, error)) {
            found = QuarvelCheckPrepass::NotReported(
                csv, QuarvelCheckPrepass::ScanStatement(csv, columns),
                QuarvelCheckEntries::Describe(entries, &csv, {}), true);
        }
        // The library calls this file complete, so what the scan found must not look like a fault.
        if (at(record.CheckResultArray, i) == "0") {
            QuarvelCheckPrepass::MarkNotes(found);
        }
        findings.push_back(std::move(found));
    }
    return findings;
}

int CheckStatements(const QuarvelCheckOptions& options, QuarvelCheckReport& report) {
    CLICsvConvXML library;
    auto record =
        library.CsvCheckToXbrl2(options.vecArguments[0].c_str(), options.vecArguments[1].c_str());
    if (!record) {
        return kExitFailed;
    }
    // With --json the lines are not scanned at all and an empty list is passed, so the files are
    // not read a second time for it.
    report.PrintXbrlRecord(*record, options.bJson
                                        ? std::vector<std::vector<QuarvelCheckEntry>>()
                                        : StatementFindings(*record, options.vecArguments[0]));
    // A statement saved as UTF-8 gets entries about lines the library could not read as text.
    const FrameWords& words = FrameWordsFor(report.Japanese());
    // The names in the record have no folder part that could be relied on here, so they are joined
    // to the folder argument. Unlike in CheckOneFile, the note does not depend on the file having
    // entries.
    for (std::size_t i = 0; i < record->CsvFileNameArray.size(); ++i) {
        const std::string& name = record->CsvFileNameArray[i];
        const std::string path = (std::filesystem::path(options.vecArguments[0]) / name).string();
        if (const std::string note = DescribeUnreadableFile(path, words); !note.empty()) {
            PrintNote(QuarvelCheckText::Filled(words.szNoteOfFile,
                                               {QuarvelCheckText::ShownName(name), note}),
                      options);
        }
    }
    return StatementsExitStatus(*record);
}

std::string UserFormsFolder(const QuarvelCheckOptions& options) {
    // The flag decides, not whether strForms is empty, so a folder given on the command line is
    // not silently exchanged for the default one.
    return options.bFormsGiven ? options.strForms : QuarvelCheckUserForms::DefaultFolder();
}

// Says which user definitions are broken and which meet a shipped one.
void ReportUserForms(const std::vector<QuarvelCheckUserForm>& forms, bool preferUser) {
    // The messages go to standard error, which keeps the JSON and the tables on standard output
    // unmixed. strProblem is tested first because a broken definition may also meet a shipped one,
    // and then only the problem matters.
    for (const QuarvelCheckUserForm& form : forms) {
        const std::string pair = form.strReportId + " " + form.strVersion;
        if (!form.strProblem.empty()) {
            std::cerr << "quarvel-check: user definition " << form.strProblem
                      << "; it is not used\n";
        } else if (form.bShadowsShipped && preferUser) {
            std::cerr << "quarvel-check: " << form.strPath << " is used for " << pair
                      << " in place of the shipped definition (--prefer-user-forms)\n";
        } else if (form.bShadowsShipped) {
            std::cerr << "quarvel-check: " << form.strPath << " defines " << pair
                      << ", which ships a definition: the shipped one is used "
                         "(--prefer-user-forms uses yours)\n";
        }
    }
}

int ListForms(const QuarvelCheckOptions& options, QuarvelCheckReport& report) {
    // Run makes no overlay for this command, so this is the shipped bundle, or the one given with
    // --bundle. The user's definitions are read separately and laid over the list below.
    const std::string shipped = CLCLoadResource().getBundlePath();
    std::vector<QuarvelCheckForm> forms = ListQuarvelForms(shipped);
    const auto users = QuarvelCheckUserForms::Scan(UserFormsFolder(options), shipped);
    ReportUserForms(users, options.bPreferUserForms);
    for (const QuarvelCheckUserForm& user : users) {
        // The same choice as in QuarvelCheckOverlay::Assemble, so that the list shows the
        // definition a check would really use.
        if (!user.strProblem.empty() || (user.bShadowsShipped && !options.bPreferUserForms)) {
            continue;
        }
        // Entries are changed, not added: Scan reports a pair the library does not accept as a
        // problem, and such definitions have been passed over above.
        for (QuarvelCheckForm& form : forms) {
            if (form.strReportId == user.strReportId && form.strVersion == user.strVersion) {
                form.bDefinition = true;
                form.strSource = "user";
                form.strPath = user.strPath;
            }
        }
    }
    return PrintQuarvelForms(forms, options.bJson, report.Japanese());
}

// Checks a sample record built from the layout with the definition, on a bundle of the shipped
// definitions and this one.
int ProveDefinition(const QuarvelCheckLayout& layout, const std::string& xml,
                    QuarvelCheckReport& report) {
    // strProblem stays empty and bShadowsShipped false, so Assemble takes this definition and puts
    // it in place of a shipped one of the same name, whatever its preferUser argument is.
    QuarvelCheckUserForm form;
    form.strReportId = layout.ReportId();
    form.strVersion = layout.Version();
    form.strInBundle = layout.DefinitionPathInBundle();
    form.strBytes = xml;
    QuarvelCheckOverlay overlay;
    std::string error;
    if (!overlay.Assemble(CLCLoadResource().getBundlePath(), {form}, true, error)) {
        std::cerr << "quarvel-check: " << error << '\n';
        return kExitFailed;
    }
    // The result is empty when the sample has a character without a Windows-31J form of its own;
    // the test below then ends the proof.
    const auto bytes = QuarvelCheckText::ToWindows31j(layout.SampleCsv());
    // The sample lies inside the overlay folder, so it goes away with the overlay when this
    // function returns and needs no cleaning up of its own.
    const std::string sample =
        overlay.Path() + "/" + layout.ReportId() + "_" + layout.Version() + "_sample.csv";
    std::ofstream out(sample, std::ios::binary);
    // The order matters: bytes is tested before it is dereferenced, and the file is closed before
    // its state is read, so that an error on flushing the last bytes is seen as well.
    if (!bytes || !(out << *bytes) || (out.close(), !out)) {
        std::cerr << "quarvel-check: cannot write the sample record " << sample << '\n';
        return kExitFailed;
    }
    // The value is copied because setenv may make the pointer from getenv invalid. After that
    // saved is used just to tell whether the variable was set.
    const char* saved = std::getenv(CLCLoadResource::kEnvironmentVariable);
    const std::string previous = saved != nullptr ? saved : "";
    // Set before the library object is made and used, so that the sample is checked with the new
    // definition and not with the shipped one.
    setenv(CLCLoadResource::kEnvironmentVariable, overlay.Path().c_str(), 1);
    CLICsvConvXML library;
    const char* version = layout.Version().c_str();
    const std::string& command = layout.Command();
    std::unique_ptr<CLICsvConvResultXML> record =
        command == "detail"    ? library.CsvCheckToDetailAccountTitle(sample.c_str(), version)
        : command == "detail2" ? library.CsvCheckToDetailAccountTitle2(sample.c_str(), version)
                               : library.CsvCheckToAppendedTable(sample.c_str(), version);
    // Unset and empty are different states for a variable, so each is put back as it was. This has
    // to happen before the overlay is destroyed, or the variable would name a removed folder, and
    // Define asks for the shipped bundle afterwards.
    if (saved != nullptr) {
        setenv(CLCLoadResource::kEnvironmentVariable, previous.c_str(), 1);
    } else {
        unsetenv(CLCLoadResource::kEnvironmentVariable);
    }
    // A record that ran well but has entries is a refusal too: the sample was built to conform, so
    // an entry means that the definition and the layout disagree.
    if (record && record->Result == "S_OK" && record->DetailErrorInfo.empty()) {
        return kExitOk;
    }
    std::cout << "The library refuses the sample record built from the definition:\n"
              << layout.SampleCsv();
    if (record) {
        report.PrintRecord(*record, true);
    }
    return kExitFailed;
}

// The steps run from the layout to the file: read, test the encoding, parse, choose the target,
// prove, write. The target is touched in the last step alone, so a failure on the way leaves an
// older definition in place.
int Define(const QuarvelCheckOptions& options, QuarvelCheckReport& report) {
    const std::string& path = options.vecArguments[0];
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // ec is tested first, because the size has no meaning when the query failed. The message then
    // picks its words by ec as well.
    if (ec || size > QuarvelCheckLayout::kMaxBytes) {
        std::cerr << "quarvel-check: " << QuarvelCheckText::ShownName(path)
                  << (ec ? " cannot be read" : " is larger than 1 MiB, the most a layout may be")
                  << '\n';
        return kExitFailed;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!QuarvelCheckText::IsUtf8(text)) {
        std::cerr << "quarvel-check: " << QuarvelCheckText::ShownName(path)
                  << " is not UTF-8 text; save the layout as UTF-8\n";
        return kExitFailed;
    }
    QuarvelCheckLayout layout;
    std::vector<QuarvelCheckLayoutProblem> problems;
    // Read collects the problems in a list, so the user sees them together, one to a line as path,
    // line number and message, and can correct the layout in one go.
    if (!layout.Read(text, problems)) {
        for (const QuarvelCheckLayoutProblem& problem : problems) {
            std::cout << QuarvelCheckText::ShownName(path) << ":" << problem.nLine << ": "
                      << problem.strMessage << '\n';
        }
        std::cout << problems.size() << " problem" << (problems.size() == 1 ? "" : "s")
                  << "; no definition was written.\n";
        return kExitFailed;
    }
    // An OUT given as an empty string counts as not given, and the user folder is used.
    std::string out = options.vecArguments.size() == 2 ? options.vecArguments[1] : "";
    if (out.empty()) {
        // The same folder that UseUserForms and ListForms scan, so a definition written without
        // OUT is found by the next check that gets the same --forms and environment.
        const std::string folder = UserFormsFolder(options);
        if (folder.empty()) {
            std::cerr << "quarvel-check: no folder for your definitions (set HOME or "
                         "XDG_DATA_HOME, or give --forms DIR or OUT.xml)\n";
            return kExitFailed;
        }
        out = folder + "/" + layout.DefinitionPathInBundle();
    }
    const std::string xml = layout.DefinitionXml();
    // The definition is tried in a temporary bundle before it reaches the user's folder, where
    // later checks would pick it up.
    if (ProveDefinition(layout, xml, report) != kExitOk) {
        std::cout << "No definition was written.\n";
        return kExitFailed;
    }
    std::string error;
    if (!QuarvelCheckUserForms::WriteFile(out, xml, error)) {
        std::cerr << "quarvel-check: " << error << '\n';
        return kExitFailed;
    }
    // ProveDefinition has put the environment variable back, so this names the shipped bundle
    // again and not the temporary one, in which the new definition would be found as if it were
    // shipped.
    const std::string shipped = CLCLoadResource().getBundlePath();
    if (!shipped.empty() &&
        std::filesystem::is_regular_file(shipped + "/" + layout.DefinitionPathInBundle(), ec)) {
        std::cout << "Note: a definition of " << layout.ReportId() << " " << layout.Version()
                  << " ships with the checker; checks use yours only with --prefer-user-forms.\n";
    }
    std::cout << "Wrote " << out << " (" << layout.ReportId() << " " << layout.Version()
              << "); a sample record built from it conforms. Check files with: quarvel-check "
              << layout.Command() << " FILE.csv " << layout.Version() << '\n';
    return kExitOk;
}

// Checks run on the shipped bundle with the user's own definitions added: an overlay folder of
// links to the shipped entries and copies of the checked user definitions, which the library
// is told of as its bundle. Without sound user definitions the shipped bundle is used as it is.
void UseUserForms(const QuarvelCheckOptions& options, QuarvelCheckOverlay& overlay) {
    // Read before the variable is changed at the end; afterwards the same call would give the
    // overlay.
    const std::string shipped = CLCLoadResource().getBundlePath();
    const auto forms = QuarvelCheckUserForms::Scan(UserFormsFolder(options), shipped);
    ReportUserForms(forms, options.bPreferUserForms);
    // Tells whether Assemble would write at least one definition; it must use the same condition.
    // When it would not, the temporary folder is not worth making. Broken definitions have already
    // been reported above.
    const bool any = std::any_of(forms.begin(), forms.end(), [&](const auto& form) {
        return form.strProblem.empty() && (!form.bShadowsShipped || options.bPreferUserForms);
    });
    if (!any || shipped.empty()) {
        return;
    }
    std::string error;
    // On failure the variable is left alone and the run goes on with the shipped bundle. The
    // half-made folder is removed when the caller's overlay goes out of scope.
    if (!overlay.Assemble(shipped, forms, options.bPreferUserForms, error)) {
        std::cerr << "quarvel-check: " << error << "; your definitions are not used\n";
        return;
    }
    // From here on getBundlePath gives the overlay's path, so the overlay must outlive the last
    // use of the library. Run owns it for that reason.
    setenv(CLCLoadResource::kEnvironmentVariable, overlay.Path().c_str(), 1);
}

int Fix(const QuarvelCheckOptions& options, QuarvelCheckReport& report) {
    const auto& words = options.vecArguments;
    // The bundle path is read after UseUserForms has run, so the fixer works with the user's
    // definitions too.
    QuarvelCheckFixer fixer(CLCLoadResource().getBundlePath());
    fixer.SetJapanese(report.Japanese());
    // An empty second argument means that OUT was not given, and the fixer chooses the place
    // itself.
    return fixer.Run(words[0], words.size() == 2 ? words[1] : "", std::cout, false);
}

int CheckByNames(const QuarvelCheckOptions& options, QuarvelCheckReport& report) {
    const std::string bundle = CLCLoadResource().getBundlePath();
    // The page is made in each run but handed to the report only with --html. The report keeps its
    // address, so the page must stay alive until the batch below has run.
    QuarvelCheckHtml page(bundle);
    if (!options.strHtml.empty()) {
        report.SetHtml(&page);
    }
    // The page is drawn from the files themselves, which only the program's own process reads.
    const std::size_t jobs = options.strHtml.empty() ? options.nJobs : 1;
    const int status = QuarvelCheckBatch(bundle, jobs).Run(options.vecArguments, report);
    std::string error;
    // The page can be written only after the batch has filled it. A page that cannot be written
    // fails the run even when the files conform, because the user asked for it.
    if (!options.strHtml.empty() && !page.Write(options.strHtml, error)) {
        std::cerr << "quarvel-check: " << QuarvelCheckText::ShownName(error) << '\n';
        return kExitFailed;
    }
    return status;
}

// Every way of running, by command; the empty name checks PATHs by their names.
struct Dispatch {
    // Compared with options.strCommand in Run; the handler also gets the options, which is how
    // CheckOneFile tells its three commands apart.
    const char* szCommand;
    int (*run)(const QuarvelCheckOptions&, QuarvelCheckReport&);
};
// A command that the command line accepts but that has no row here would end in Run with the usage
// status and no message, so a new command needs a row.
constexpr Dispatch kDispatch[] = {
    {"detail", CheckOneFile},
    {"detail2", CheckOneFile},
    {"appended", CheckOneFile},
    {"xbrl", CheckStatements},
    {"write", Write},
    {"forms", ListForms},
    {"fix", Fix},
    {"define", Define},
    {"", CheckByNames},
};

// The library trims every path it is given: a path that begins or ends with white space would
// name another file there than here.
bool PathsAreTrimmed(const QuarvelCheckOptions& options) {
    // The first such path ends the test, and Run then stops before any work is done. "a.csv " with
    // a space at its end is trimmed to "a.csv", differs from what was given and is refused.
    for (const std::string& path : QuarvelCheckPathArguments(options)) {
        if (CLCPublicFunction::StringTrim(path) != path) {
            std::cerr << "quarvel-check: \"" << QuarvelCheckText::ShownName(path)
                      << "\" begins or ends with white space, which the library trims: it would "
                         "act on another file. Rename the file or give the path without it.\n";
            return false;
        }
    }
    return true;
}

// A first PATH that is no file or folder but a command with a typing slip is answered with the
// command it most likely meant (a PATH named so is given as ./NAME or after --).
bool NoMistypedCommand(const std::string& word) {
    // An existing file or folder wins over any likeness to a command. If the lookup itself fails,
    // exists gives false and the word is compared with the commands.
    std::error_code error;
    if (std::filesystem::exists(word, error)) {
        return true;
    }
    const std::string command = SuggestQuarvelCheckCommand(word);
    // The word resembles no command, so it is let through as a path.
    if (command.empty()) {
        return true;
    }
    std::cerr << "quarvel-check: \"" << QuarvelCheckText::ShownName(word)
              << "\" is no file, folder or command; did you mean " << command << "?\n";
    return false;
}

// The order of the steps counts: the arguments are tested first, then the bundle is chosen, then
// the user's definitions are laid over that bundle, and the command runs last with whatever bundle
// results.
int Run(const QuarvelCheckOptions& options) {
    if (!PathsAreTrimmed(options)) {
        return kExitUsage;
    }
    // Set before the first call of getBundlePath in this run. The last argument 1 lets --bundle
    // replace a value the variable already had.
    if (options.bBundleGiven) {
        setenv("QUARVEL_BUNDLE_PATH", options.strBundle.c_str(), 1);
    }
    // An empty command comes with at least one PATH from the parser, so front() has an element to
    // give.
    if (options.strCommand.empty() && !NoMistypedCommand(options.vecArguments.front())) {
        return kExitUsage;
    }
    // define makes the folder; the others would only miss the definitions of a mistyped one
    if (options.bFormsGiven && options.strCommand != "define" &&
        !std::filesystem::is_directory(options.strForms)) {
        std::cerr << "quarvel-check: --forms " << QuarvelCheckText::ShownName(options.strForms)
                  << " is not a folder\n";
        return kExitFailed;
    }
    // Declared here and not in UseUserForms, because the folder must exist until the command has
    // finished. It is removed when Run returns, by whichever way.
    QuarvelCheckOverlay overlay;
    const std::string& command = options.strCommand;
    // The remaining commands do without the overlay: forms scans the user folder itself, define
    // builds a bundle of its own for the sample, and write and xbrl run on the bundle as it is.
    if (command.empty() || command == "detail" || command == "detail2" || command == "appended" ||
        command == "fix") {
        UseUserForms(options, overlay);
    }
    QuarvelCheckReport report(std::cout, options.bJson,
                              QuarvelCheckReport::ColourWanted(STDOUT_FILENO));
    // The language is set before a command runs, since the handlers ask the report for it when
    // they choose their own words.
    report.SetJapanese(QuarvelCheckReport::JapaneseWanted(options.strLang));
    for (const Dispatch& entry : kDispatch) {
        if (options.strCommand == entry.szCommand) {
            return entry.run(options, report);
        }
    }
    // Reached only when no row of kDispatch fits the command.
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    // Running out of memory (or any other unexpected failure) ends every mode with a message
    // and exit status 1, never an abort.
    try {
        QuarvelCheckOptions options;
        if (!ParseQuarvelCheckCommandLine(std::vector<std::string>(argv + 1, argv + argc),
                                          options)) {
            // The parser may refuse a command line without a message of its own; the usage text
            // then stands alone.
            if (!options.strError.empty()) {
                std::cerr << "quarvel-check: " << options.strError << '\n';
            }
            const FrameWords& words =
                FrameWordsFor(QuarvelCheckReport::JapaneseWanted(options.strLang));
            // After a wrong command line the usage text goes to standard error with status 2. When
            // --help asks for it, it is the wanted output and goes to standard output with status
            // 0.
            std::cerr << (options.strCommand == "fix" ? words.szFixUsage : words.szUsage);
            return kExitUsage;
        }
        if (options.bHelp) {
            std::cout << FrameWordsFor(QuarvelCheckReport::JapaneseWanted(options.strLang)).szUsage;
            return kExitOk;
        }
        if (options.bVersion) {
            std::cout << "quarvel-check " << QUARVEL_CHECK_VERSION << '\n';
            return kExitOk;
        }
        return Run(options);
    } catch (const std::bad_alloc&) {
        // Flushed first, so that the output already made comes before the message. The message
        // starts with a newline because that output may have stopped in the middle of a line.
        std::cout << std::flush;
        std::cerr << "\nquarvel-check: out of memory; the command did not finish\n";
    } catch (const std::exception& error) {
        std::cout << std::flush;
        std::cerr << "\nquarvel-check: unexpected failure (" << error.what()
                  << "); the command did not finish\n";
    }
    // Reached only through the handlers above, since the paths inside the try block return their
    // own status.
    return kExitFailed;
}
