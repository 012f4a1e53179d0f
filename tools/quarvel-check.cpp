// quarvel-check: runs one operation of the conversion library from the command line and prints
// its result record, for people or (--json) as one JSON object.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/utf8.h>
#include <nlohmann/json.hpp>

#include "CLCLoadResource.h"
#include "CLCMacOSNative.h"
#include "CLCMessageCatalog.h"
#include "CLICsvConvXML.h"
#include "QuarvelCheckCommandLine.h"
#include "QuarvelCheckForms.h"
#include "QuarvelCheckModes.h"
#include "Xbrl/CLCXbrlMessageTable.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: quarvel-check [--json] [--bundle DIR] COMMAND ARGUMENTS\n"
    "       quarvel-check [--json] [--bundle DIR] PATH...\n"
    "       quarvel-check [--bundle DIR] fix IN [OUT]\n"
    "\n"
    "  PATH...                        check files and folders by their names: HOI... breakdown\n"
    "                                 statements, HOB... return schedules, HOT010_3.0...\n"
    "                                 financial statements (folders are not walked into)\n"
    "  fix      IN [OUT]              write a copy with the mechanical faults corrected\n"
    "                                 (OUT: IN's name in a \"fixed\" folder beside IN)\n"
    "  detail   CSV STYLE_VERSION     check a breakdown statement (first form generation)\n"
    "  detail2  CSV STYLE_VERSION     check a breakdown statement (second form generation)\n"
    "  appended CSV STYLE_VERSION     check a corporation tax return schedule\n"
    "  write    CSV                   write standard input (UTF-8) as a Windows-31J CSV file\n"
    "  xbrl     FOLDER STYLE_VERSION  check a folder of financial-statement CSV files\n"
    "  forms                          list the accepted report ids and versions, and which\n"
    "                                 of them have a definition in the bundle\n"
    "\n"
    "  --json        print the result record as one JSON object\n"
    "  --bundle DIR  use the resource bundle DIR (as QUARVEL_BUNDLE_PATH does)\n"
    "\n"
    "Exit status: 0 when the result is S_OK, 1 otherwise, 2 for a wrong command line.\n";

std::vector<std::string> SplitEntries(const std::string& detailErrorInfo) {
    std::vector<std::string> entries;
    std::istringstream stream(detailErrorInfo);
    std::string entry;
    while (std::getline(stream, entry, ',')) {
        if (!entry.empty()) {
            entries.push_back(entry);
        }
    }
    return entries;
}

std::string ConformityInWords(int64_t conformity) {
    switch (conformity) {
        case 1:
            return "1 (the file conforms)";
        case 2:
            return "2 (examined; only content errors)";
        default:
            return "0 (not examined: the file could not be checked against its definition)";
    }
}

// "0002-00007-HCL9620E" -> "line 2, column 7, HCL9620E: <message>".
std::string DescribeEntry(const std::string& entry) {
    const auto first = entry.find('-');
    const auto second = first == std::string::npos ? first : entry.find('-', first + 1);
    if (second == std::string::npos) {
        return entry;
    }
    const std::string line = entry.substr(0, first);
    const std::string column = entry.substr(first + 1, second - first - 1);
    const std::string code = entry.substr(second + 1);
    std::string text = entry + "  line " + std::to_string(std::atoll(line.c_str())) + ", column " +
                       std::to_string(std::atoll(column.c_str()));
    const char* message = CLCMessageCatalog::MessageForCode(code);
    if (message == nullptr) {
        message = CLCXbrlMessageTable::MessageForCode(code);
    }
    if (message != nullptr) {
        std::string oneLine = message;
        for (char& c : oneLine) {
            if (c == '\n') {
                c = ' ';
            }
        }
        text += ": " + oneLine;
    }
    return text;
}

void PrintEntries(const std::string& detailErrorInfo, const std::string& indent) {
    for (const std::string& entry : SplitEntries(detailErrorInfo)) {
        std::cout << indent << DescribeEntry(entry) << '\n';
    }
}

int ExitStatus(const std::string& result) {
    return result == "S_OK" ? kExitOk : kExitFailed;
}

int Report(const CLICsvConvResultXML& record, bool json, bool withConformity) {
    if (json) {
        nlohmann::ordered_json object;
        object["Result"] = record.Result;
        object["DetailErrorInfo"] = record.DetailErrorInfo;
        object["Conformity"] = record.Conformity;
        std::cout << object.dump() << '\n';
    } else {
        std::cout << "Result: " << record.Result << '\n';
        if (withConformity) {
            std::cout << "Conformity: " << ConformityInWords(record.Conformity) << '\n';
        }
        PrintEntries(record.DetailErrorInfo, "  ");
    }
    return ExitStatus(record.Result);
}

// "0" -> "0 complete", and so on for the four check result kinds of a financial-statement file.
std::string CheckResultInWords(const std::string& kind) {
    static const char* const kWords[] = {"complete", "incomplete", "inconsistent with other files",
                                         "format error (not examined)"};
    if (kind.size() == 1 && kind[0] >= '0' && kind[0] <= '3') {
        return kind + " " + kWords[kind[0] - '0'];
    }
    return kind;
}

int ReportXbrl(const CLICsvConvXbrlResultXML& record, bool json) {
    if (json) {
        nlohmann::ordered_json object;
        object["Result"] = record.Result;
        object["DetailErrorInfo"] = record.DetailErrorInfo;
        object["XbrlCsvFileCount"] = record.XbrlCsvFileCount;
        object["CsvFileNameArray"] = record.CsvFileNameArray;
        object["CheckResultArray"] = record.CheckResultArray;
        object["XbrlTypeArray"] = record.XbrlTypeArray;
        object["StyleVersionArray"] = record.StyleVersionArray;
        object["CorporateNameArray"] = record.CorporateNameArray;
        object["FiscalYearFromArray"] = record.FiscalYearFromArray;
        object["FiscalYearToArray"] = record.FiscalYearToArray;
        object["GenericCSVArray"] = record.GenericCSVArray;
        object["DetailErrorInfoArray"] = record.DetailErrorInfoArray;
        std::cout << object.dump() << '\n';
        return ExitStatus(record.Result);
    }
    std::cout << "Result: " << record.Result << '\n';
    PrintEntries(record.DetailErrorInfo, "  ");
    std::cout << "Files: " << record.XbrlCsvFileCount << '\n';
    const auto at = [](const std::vector<std::string>& array, std::size_t i) {
        return i < array.size() ? array[i] : std::string();
    };
    for (std::size_t i = 0; i < static_cast<std::size_t>(record.XbrlCsvFileCount); ++i) {
        std::cout << "  " << at(record.CsvFileNameArray, i) << ": result "
                  << CheckResultInWords(at(record.CheckResultArray, i)) << ", kinds "
                  << at(record.XbrlTypeArray, i) << ", " << at(record.CorporateNameArray, i) << ", "
                  << at(record.FiscalYearFromArray, i) << " - " << at(record.FiscalYearToArray, i)
                  << '\n';
        PrintEntries(at(record.DetailErrorInfoArray, i), "    ");
    }
    return ExitStatus(record.Result);
}

bool IsUtf8(std::string_view bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    std::size_t i = 0;
    while (i < bytes.size()) {
        UChar32 c;
        U8_NEXT(data, i, bytes.size(), c);
        if (c < 0) {
            return false;
        }
    }
    return true;
}

// What the entries cannot say about the file itself: that it is larger than a check reads, or
// that it is not Windows-31J text (most often because it was saved as UTF-8; the check then
// reports the version as unchecked, HCL9250E). Empty when there is nothing to add.
std::string DescribeUnreadableFile(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size == 0) {
        return {};
    }
    if (size > CLCMacOSNative::kMaxReadFileSize) {
        return "the file is larger than 512 MiB, the most a check reads.";
    }
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) {
        return {};
    }
    if (CLCMacOSNative::decodeSJIS(bytes)) {
        return {};
    }
    std::string words = "the file is not Windows-31J (Shift-JIS) text";
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        words += "; it was saved as UTF-8 with a byte-order mark";
    } else if (IsUtf8(bytes)) {
        words += "; it was saved as UTF-8";
    }
    return words + ". Save it as Windows-31J (Shift-JIS) and check it again.";
}

// A bare file name is a file of the current folder.
std::string PathToWrite(const std::string& path) {
    return path.find('/') == std::string::npos ? "./" + path : path;
}

int Write(CLICsvConvXML& library, const std::string& path, bool json) {
    const std::string text{std::istreambuf_iterator<char>(std::cin),
                           std::istreambuf_iterator<char>()};
    // The library takes the text as a C string: a NUL byte would silently cut it short.
    if (text.find('\0') != std::string::npos) {
        std::cerr << "quarvel-check: the text holds a NUL byte; nothing was written\n";
        return kExitFailed;
    }
    const auto record = library.CsvWrite(PathToWrite(path).c_str(), text.c_str());
    return record ? Report(*record, json, false) : kExitFailed;
}

int Run(const QuarvelCheckOptions& options) {
    CLICsvConvXML library;
    const std::string& command = options.strCommand;
    const auto& arguments = options.vecArguments;
    if (command == "forms") {
        return PrintQuarvelForms(ListQuarvelForms(CLCLoadResource().getBundlePath()),
                                 options.bJson);
    }
    if (command == "xbrl") {
        auto record = library.CsvCheckToXbrl2(arguments[0].c_str(), arguments[1].c_str());
        return record ? ReportXbrl(*record, options.bJson) : kExitFailed;
    }
    if (command == "write") {
        return Write(library, arguments[0], options.bJson);
    }
    std::unique_ptr<CLICsvConvResultXML> record;
    if (command == "detail") {
        record = library.CsvCheckToDetailAccountTitle(arguments[0].c_str(), arguments[1].c_str());
    } else if (command == "detail2") {
        record = library.CsvCheckToDetailAccountTitle2(arguments[0].c_str(), arguments[1].c_str());
    } else {
        record = library.CsvCheckToAppendedTable(arguments[0].c_str(), arguments[1].c_str());
    }
    if (!record) {
        return kExitFailed;
    }
    const int status = Report(*record, options.bJson, true);
    if (!record->DetailErrorInfo.empty()) {
        if (const std::string note = DescribeUnreadableFile(arguments[0]); !note.empty()) {
            (options.bJson ? std::cerr : std::cout) << "Note: " << note << '\n';
        }
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> status = QuarvelCheckModes::Run(argc, argv)) {
        return *status;
    }
    QuarvelCheckOptions options;
    if (!ParseQuarvelCheckCommandLine(std::vector<std::string>(argv + 1, argv + argc), options)) {
        std::cerr << kUsage;
        return kExitUsage;
    }
    if (options.bBundleGiven) {
        setenv("QUARVEL_BUNDLE_PATH", options.strBundle.c_str(), 1);
    }
    return Run(options);
}
