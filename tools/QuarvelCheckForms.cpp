/*
 * Lists the (report id, version) pairs found in the library's two tables and prints them as a
 * table or as JSON. ListQuarvelForms lets AddBreakdownStatements and then AddReturnSchedules
 * append to one vector; both build their rows through Form, which looks up the printed name and
 * the definition file. PrintQuarvelForms takes that vector and touches neither the tables nor the
 * disk. The rows carry English texts for source and fiscal years; JSON gives them as they are, and
 * the table for people translates them just before printing.
 */
#include "QuarvelCheckForms.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "DetailAccountTitle/DATCaRiVr.h"
#include "QuarvelCheckReport.h"
#include "QuarvelCheckText.h"

namespace {

// The forms' names as they are printed on them. Return schedules without a name here are
// listed with an empty name.
const std::map<std::string, std::string> kFormNames = {
    {"HOI010", "預貯金等の内訳書"},
    {"HOI020", "受取手形の内訳書"},
    {"HOI030", "売掛金（未収入金）の内訳書"},
    {"HOI040", "仮払金（前渡金）・貸付金及び受取利息の内訳書"},
    {"HOI050", "棚卸資産の内訳書"},
    {"HOI060", "有価証券の内訳書"},
    {"HOI070", "固定資産（土地、土地の上に存する権利及び建物に限る。）の内訳書"},
    {"HOI080", "支払手形の内訳書"},
    {"HOI090", "買掛金（未払金・未払費用）・未払配当金・未払役員賞与の内訳書"},
    {"HOI100", "仮受金（前受金・預り金）・源泉所得税預り金の内訳書"},
    {"HOI110", "借入金及び支払利子の内訳書"},
    {"HOI120", "土地の売上高等の内訳書"},
    {"HOI130", "売上高等の事業所別内訳書"},
    {"HOI141", "役員給与等の内訳書・人件費の内訳書"},
    {"HOI150", "地代家賃等・権利金等の期中支払・工業所有権等の使用料の内訳書"},
    {"HOI160", "雑益、雑損失等の内訳書"},
    {"HOB016", "別表六（一）"},
    {"HOB800", "別表八（一）"},
    {"HOB806", "別表八（一）"},
    {"HOE099", "別表十四（二）"},
    {"HOE351", "別表十六（七）"},
};

// Value of a table group's nMask that makes its versions belong to the "detail" command; a group
// with another mask goes to "detail2".
constexpr uint16_t kFirstGeneration = 0x0100;

// The fiscal years a breakdown-statement version is for. The layouts changed for fiscal years
// ending on or after 2024-03-01 (登録番号 and 法人番号 added to the forms that name a
// counterparty): the last group of the version table holds the new versions, the one before it
// the versions they replaced and those of forms that kept their layout; older groups are for
// earlier years.
constexpr const char* kFiscalYearsBefore = "before 2024-03";
// These four texts are lookup keys as well as output: they are stored in strFiscalYears, printed
// in the JSON, and matched by InWords to find the Japanese words. kFormsWords uses the same
// constants, so a changed text stays in step there but alters the JSON.
constexpr const char* kFiscalYearsFrom = "from 2024-03";
constexpr const char* kFiscalYearsBoth = "any current";
constexpr const char* kFiscalYearsEarlier = "earlier years";

// The group's position counted from the end of the table decides. With four groups, group 3 is
// "from 2024-03", group 2 is "before 2024-03" or "any current", and groups 0 and 1 are "earlier
// years".
std::string FiscalYears(std::size_t group, bool replacedIn2024) {
    if (group == kDATCaRiVrGroups - 1) {
        return kFiscalYearsFrom;
    }
    if (group == kDATCaRiVrGroups - 2) {
        return replacedIn2024 ? kFiscalYearsBefore : kFiscalYearsBoth;
    }
    return kFiscalYearsEarlier;
}

// Unused slots of a group hold a null id. They are skipped, not taken as the end, and the null
// test must come first because comparing a std::string with a null pointer is undefined.
bool InGroup(std::size_t group, const std::string& reportId) {
    for (const DATReportVersion& pair : DATCaRiVr[group].pairs) {
        if (pair.szReportId != nullptr && reportId == pair.szReportId) {
            return true;
        }
    }
    return false;
}

std::string FormName(const std::string& reportId) {
    auto found = kFormNames.find(reportId);
    return found == kFormNames.end() ? std::string() : found->second;
}

// The shipped definition file of the pair, or empty.
std::string DefinitionFile(const std::string& bundlePath, const char* folder,
                           const std::string& reportId, const std::string& version) {
    // Without this, an empty bundle path would make a relative path, and the lookup would search
    // the working directory.
    if (bundlePath.empty()) {
        return {};
    }
    std::error_code error;
    // For HOI010 and version 1.1 the file name is HOI010_1.1_vld.xml.
    const auto file =
        std::filesystem::path(bundlePath) / folder / (reportId + "_" + version + "_vld.xml");
    // The overload with an error code turns a failed lookup, such as a folder that cannot be read,
    // into "no definition" instead of an exception.
    return std::filesystem::is_regular_file(file, error) ? file.string() : std::string();
}

// Makes one row. The definition flag, the source and the path all come from the same lookup, so
// they agree with each other. The values are given by position and have to follow the order of the
// struct's fields.
QuarvelCheckForm Form(const std::string& bundlePath, const char* folder,
                      const std::string& reportId, const std::string& version,
                      const std::string& command, const std::string& fiscalYears) {
    const std::string file = DefinitionFile(bundlePath, folder, reportId, version);
    return {reportId,
            version,
            command,
            FormName(reportId),
            !file.empty(),
            fiscalYears,
            file.empty() ? "" : "shipped",
            file};
}

// "1.1" < "2.0" < "10.0": versions compare by their numbers, not as texts.
bool VersionLess(const std::string& a, const std::string& b) {
    // The numbers start at 0 because sscanf leaves those it cannot read untouched: "2" compares as
    // 2.0. Anything after the second number is ignored, so two different texts can compare as
    // equal.
    unsigned majorA = 0, minorA = 0, majorB = 0, minorB = 0;
    std::sscanf(a.c_str(), "%u.%u", &majorA, &minorA);
    std::sscanf(b.c_str(), "%u.%u", &majorB, &minorB);
    return std::pair(majorA, minorA) < std::pair(majorB, minorB);
}

// Collects the rows of all groups by report id first and appends them afterwards, since an id can
// occur in several groups. The map's order gives the order of the ids in the listing.
void AddBreakdownStatements(const std::string& bundlePath, std::vector<QuarvelCheckForm>& forms) {
    // report id -> its forms, both generations together so a form's rows stay adjacent
    std::map<std::string, std::vector<QuarvelCheckForm>> byReportId;
    for (std::size_t group = 0; group < kDATCaRiVrGroups; ++group) {
        const char* command = DATCaRiVr[group].nMask == kFirstGeneration ? "detail" : "detail2";
        for (const DATReportVersion& pair : DATCaRiVr[group].pairs) {
            if (pair.szReportId == nullptr) {
                continue;
            }
            const std::string reportId = pair.szReportId;
            // An id that is also in the last group has a newer layout. If an id stands in the last
            // two groups, its row from the earlier one says "before 2024-03" and its row from the
            // last one "from 2024-03"; if it is missing from the last group, the earlier row says
            // "any current".
            const bool replaced = InGroup(kDATCaRiVrGroups - 1, reportId);
            byReportId[reportId].push_back(Form(bundlePath, "AccountTitle", reportId,
                                                pair.szVersion, command,
                                                FiscalYears(group, replaced)));
        }
    }
    for (auto& [reportId, versions] : byReportId) {
        // The stable sort keeps rows whose versions compare as equal in the order of the groups.
        std::stable_sort(versions.begin(), versions.end(), [](const auto& a, const auto& b) {
            return VersionLess(a.strVersion, b.strVersion);
        });
        forms.insert(forms.end(), versions.begin(), versions.end());
    }
}

void AddReturnSchedules(const std::string& bundlePath, std::vector<QuarvelCheckForm>& forms) {
    // report ids in table order, each with its versions; the table repeats a few pairs
    std::vector<std::string> reportIds;
    // The set drops pairs that the table repeats. It holds the versions in text order, which is
    // not yet the order of the listing.
    std::map<std::string, std::set<std::string>> versions;
    for (const DATReportVersion& pair : DATCaRiVrBEP) {
        if (pair.szReportId == nullptr) {
            continue;
        }
        // This test has to come before the insertion below: the subscript there creates the id's
        // entry, after which the id would no longer look new and would never reach reportIds.
        if (versions.find(pair.szReportId) == versions.end()) {
            reportIds.emplace_back(pair.szReportId);
        }
        versions[pair.szReportId].insert(pair.szVersion);
    }
    for (const std::string& reportId : reportIds) {
        // As texts "10.0" comes before "2.0", so the versions are sorted once more by their
        // numbers.
        std::vector<std::string> sorted(versions[reportId].begin(), versions[reportId].end());
        std::sort(sorted.begin(), sorted.end(), VersionLess);
        for (const std::string& version : sorted) {
            // Return schedules get no fiscal years; the table for people shows the empty text as
            // "-".
            forms.push_back(Form(bundlePath, "AppendedTable", reportId, version, "appended", ""));
        }
    }
}

// The text and spaces up to `width` terminal columns (at least one space).
std::string Padded(const std::string& text, std::size_t width) {
    // "detail" in a field of 10 gets four spaces. A text that fills or exceeds its field gets one,
    // so that it never runs into the next field, though the rest of that row moves right.
    const std::size_t columns = QuarvelCheckReport::Columns(text);
    return columns >= width ? text + " " : text + std::string(width - columns, ' ');
}

// Every text of the listing for people, [0] English and [1] Japanese.
struct FormsWords {
    // The entries of szSource and szFiscalYears are matched by position between the two languages,
    // so a value added to one has to be added at the same place in the other.
    const char* szHeading;
    const char* szNoDefinition;
    const char* szSource[2];       // "shipped", "user"
    const char* szFiscalYears[4];  // kFiscalYearsBefore, From, Both, Earlier
    const char* szCount;
    const char* szFiscalYearsMeaning;
};

// Entry 0 serves as the English words and as the keys InWords searches. The headings are spaced by
// hand for the field widths 8, 9, 10, 12 and 16 used in PrintQuarvelForms, a Japanese character
// taking two columns. The placeholders in szCount are numbered because the Japanese sentence names
// the total before the count.
constexpr FormsWords kFormsWords[2] = {
    {
        .szHeading =
            "REPORT  VERSION  COMMAND   DEFINITION  FISCAL YEARS    FORM  (DEFINITION FILE)",
        .szNoDefinition = "no",
        .szSource = {"shipped", "user"},
        .szFiscalYears = {kFiscalYearsBefore, kFiscalYearsFrom, kFiscalYearsBoth,
                          kFiscalYearsEarlier},
        .szCount = "{1} of {2} report versions have a definition; checking one without gives "
                   "0000-00000-HCL9250E.",
        .szFiscalYearsMeaning = "FISCAL YEARS: the years a version is for, by the day they end; "
                                "the layouts changed on 2024-03-01 (any current: the layout "
                                "stayed; -: not known).",
    },
    {
        .szHeading =
            "様式ID  版       コマンド  定義        事業年度        様式名  （定義ファイル）",
        .szNoDefinition = "なし",
        .szSource = {"同梱", "利用者"},
        .szFiscalYears = {"2024-03より前", "2024-03から", "現行すべて", "それ以前"},
        .szCount = "{2}の様式の版のうち{1}に定義がある。定義のない版を検査すると "
                   "0000-00000-HCL9250E になる。",
        .szFiscalYearsMeaning = "事業年度: その版が対象とする事業年度（終わる日による）。様式は"
                                "2024-03-01に変わった（現行すべて: 様式が変わっていない、-: "
                                "不明）。",
    },
};

// A value of the listing in the words of the reader; the value itself when it has none.
std::string InWords(const std::string& value, const char* const* english, const char* const* words,
                    std::size_t count) {
    // The index of the match in `english` picks the word, so both arrays need at least `count`
    // entries in the same order.
    for (std::size_t i = 0; i < count; ++i) {
        if (value == english[i]) {
            return words[i];
        }
    }
    return value;
}

}  // namespace

std::vector<QuarvelCheckForm> ListQuarvelForms(const std::string& bundlePath) {
    std::vector<QuarvelCheckForm> forms;
    AddBreakdownStatements(bundlePath, forms);
    AddReturnSchedules(bundlePath, forms);
    return forms;
}

int PrintQuarvelForms(const std::vector<QuarvelCheckForm>& forms, bool json, bool japanese) {
    if (json) {
        // Started as an array explicitly, so that an empty list prints as [] and not as null. The
        // ordered type keeps the keys in the order they are set below.
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        for (const QuarvelCheckForm& form : forms) {
            nlohmann::ordered_json object;
            object["reportId"] = form.strReportId;
            object["version"] = form.strVersion;
            object["command"] = form.strCommand;
            object["name"] = form.strName;
            object["definition"] = form.bDefinition;
            object["fiscalYears"] = form.strFiscalYears;
            object["source"] = form.strSource;
            object["path"] = form.strPath;
            array.push_back(std::move(object));
        }
        std::cout << array.dump() << '\n';
        return 0;
    }
    const FormsWords& english = kFormsWords[0];
    const FormsWords& words = kFormsWords[japanese ? 1 : 0];
    // Counts every form with a definition, whatever its source says.
    std::size_t shipped = 0;
    std::cout << words.szHeading << '\n';
    for (const QuarvelCheckForm& form : forms) {
        shipped += form.bDefinition ? 1 : 0;
        const std::string source =
            form.bDefinition ? InWords(form.strSource, english.szSource, words.szSource, 2)
                             : words.szNoDefinition;
        // The dash is put in here and not in the row itself, so the JSON keeps the empty text.
        const std::string years =
            form.strFiscalYears.empty()
                ? "-"
                : InWords(form.strFiscalYears, english.szFiscalYears, words.szFiscalYears, 4);
        // The fields add up to 55 columns, where the form's name starts unless a field is too
        // long.
        const std::string columns = Padded(form.strReportId, 8) + Padded(form.strVersion, 9) +
                                    Padded(form.strCommand, 10) + Padded(source, 12) +
                                    Padded(years, 16);
        // A long name goes on below its column.
        std::string line =
            QuarvelCheckReport::Wrap(columns, form.strName, std::string(columns.size(), ' '));
        // A form without a name would otherwise end in the padding of its last field.
        line.erase(line.find_last_not_of(' ') + 1);
        // The definition file stays whole: on a line of its own when the line would be too long.
        if (!form.strPath.empty()) {
            const std::string file = "(" + form.strPath + ")";
            // Only the last line of a wrapped name shares its row with the file. When nothing was
            // wrapped, rfind returns npos, and adding 1 gives 0, the whole text.
            const std::string last = line.substr(line.rfind('\n') + 1);
            const bool fits =
                QuarvelCheckReport::Columns(last + "  " + file) <= QuarvelCheckReport::kWidth;
            line += (fits ? "  " : "\n        ") + file;
        }
        std::cout << line << '\n';
    }
    // The first number is the count of forms with a definition, the second the number of rows;
    // both closing sentences continue with an indent of two.
    std::cout << QuarvelCheckReport::Wrap(
                     "",
                     QuarvelCheckText::Filled(
                         words.szCount, {std::to_string(shipped), std::to_string(forms.size())}),
                     "  ")
              << '\n'
              << QuarvelCheckReport::Wrap("", words.szFiscalYearsMeaning, "  ") << '\n';
    return 0;
}
