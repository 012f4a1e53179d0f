#include "QuarvelCheckReport.h"

#include <unistd.h>
#include <cstdlib>
#include <utility>

#include "QuarvelCheckHtml.h"
#include "QuarvelCheckText.h"

namespace {

constexpr const char* kGreen = "\033[32m";
constexpr const char* kYellow = "\033[33m";
constexpr const char* kRed = "\033[31m";
constexpr const char* kReset = "\033[0m";

const char* VerdictKey(QuarvelCheckFileResult::Verdict verdict) {
    switch (verdict) {
        case QuarvelCheckFileResult::Verdict::kConforms:
            return "conforms";
        case QuarvelCheckFileResult::Verdict::kContentErrors:
            return "content errors";
        case QuarvelCheckFileResult::Verdict::kNotExamined:
            return "not examined";
        case QuarvelCheckFileResult::Verdict::kSkipped:
            break;
    }
    return "skipped";
}

const char* VerdictJapanese(QuarvelCheckFileResult::Verdict verdict) {
    switch (verdict) {
        case QuarvelCheckFileResult::Verdict::kConforms:
            return "適合";
        case QuarvelCheckFileResult::Verdict::kContentErrors:
            return "内容に誤りあり";
        case QuarvelCheckFileResult::Verdict::kNotExamined:
            return "未検査";
        case QuarvelCheckFileResult::Verdict::kSkipped:
            break;
    }
    return "対象外";
}

// Terminal columns of one UTF-8 character starting with `lead` of `length` bytes: ASCII and
// half-width katakana take one, everything else two.
std::size_t ColumnsOf(const std::string& character) {
    if (character.size() == 1) {
        return 1;
    }
    const bool halfWidthKana = character.size() == 3 && character.compare(0, 2, "\xEF\xBD") == 0 &&
                               static_cast<unsigned char>(character[2]) >= 0xA1;
    const bool halfWidthKana2 = character.size() == 3 && character.compare(0, 2, "\xEF\xBE") == 0 &&
                                static_cast<unsigned char>(character[2]) <= 0x9F;
    return halfWidthKana || halfWidthKana2 ? 1 : 2;
}

std::size_t CharacterLength(unsigned char lead) {
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

std::size_t ColumnsOfText(const std::string& text) {
    std::size_t columns = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = CharacterLength(static_cast<unsigned char>(text[i]));
        columns += ColumnsOf(text.substr(i, length));
        i += length;
    }
    return columns;
}

// The reasons and notes of the checker in Japanese, by how the English ones begin; what follows
// the English words (a path, a command) is kept.
std::string InJapanese(const std::string& words) {
    static const std::pair<const char*, const char*> kWords[] = {
        {"no such file or folder", "ファイルもフォルダーもない"},
        {"not a CSV file", "CSVファイルではない"},
        {"a sub-folder: not walked into", "サブフォルダー（中は検査しない）"},
        {"the name fits no form", "名前がどの様式にも合わない（様式ID_版.csv、例 HOI020_4.0.csv）"},
        {"the form id ", "検査できない様式ID: "},
        {"version ", "受け付けない版: "},
        {"a first-generation breakdown statement: check it with ",
         "第1世代の内訳書: 次で検査する "},
        {"saved as UTF-8, not Windows-31J: ",
         "UTF-8で保存されている（Windows-31Jでない）。Windows-31Jの写しを作るには "},
        {"the library gave no result", "ライブラリーが結果を返さなかった"},
    };
    for (const auto& [english, japanese] : kWords) {
        if (words.rfind(english, 0) != 0) {
            continue;
        }
        std::string rest = words.substr(std::string(english).size());
        const std::string copyWords = " writes a Windows-31J copy";
        if (rest.size() > copyWords.size() &&
            rest.compare(rest.size() - copyWords.size(), copyWords.size(), copyWords) == 0) {
            rest.replace(rest.size() - copyWords.size(), copyWords.size(), " を実行する");
        }
        const bool keepsRest = english[std::string(english).size() - 1] == ' ';
        return std::string(japanese) + (keepsRest ? rest : std::string());
    }
    return words;
}

int ExitStatus(const std::string& result) {
    return result == "S_OK" ? 0 : 1;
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

// "0" -> "0 complete", and so on for the four check result kinds of a financial-statement file.
std::string CheckResultInWords(const std::string& kind) {
    static const char* const kWords[] = {"complete", "incomplete", "inconsistent with other files",
                                         "format error (not examined)"};
    if (kind.size() == 1 && kind[0] >= '0' && kind[0] <= '3') {
        return kind + " " + kWords[kind[0] - '0'];
    }
    return kind;
}

// "0002-00007-HCL9620E" -> "0002-00007-HCL9620E  line 2, column 7: <message>".
std::string DescribeRecordEntry(const std::string& text) {
    const std::vector<QuarvelCheckEntry> parsed = QuarvelCheckEntries::Describe(text, nullptr, {});
    if (parsed.empty() || parsed.front().strCode == text) {
        return text;
    }
    const QuarvelCheckEntry& entry = parsed.front();
    std::string line = text + "  line " + std::to_string(entry.nLine) + ", column " +
                       std::to_string(entry.nColumn);
    if (!entry.strMessage.empty()) {
        line += ": " + entry.strMessage;
    }
    return line;
}

void PrintRecordEntries(std::ostream& out, const std::string& detailErrorInfo,
                        const std::string& indent) {
    std::size_t begin = 0;
    while (begin <= detailErrorInfo.size()) {
        std::size_t end = detailErrorInfo.find(',', begin);
        if (end == std::string::npos) {
            end = detailErrorInfo.size();
        }
        if (end > begin) {
            out << indent << DescribeRecordEntry(detailErrorInfo.substr(begin, end - begin))
                << '\n';
        }
        begin = end + 1;
    }
}

}  // namespace

QuarvelCheckReport::QuarvelCheckReport(std::ostream& out, bool json, bool colour)
    : m_out(out), m_bJson(json), m_bColour(colour && !json) {}

bool QuarvelCheckReport::ColourWanted(int fileDescriptor) {
    const char* noColour = std::getenv("NO_COLOR");
    // As everywhere NO_COLOR is honoured: set and not empty, whatever its value.
    return isatty(fileDescriptor) == 1 && (noColour == nullptr || *noColour == '\0');
}

std::string QuarvelCheckReport::VerdictWords(QuarvelCheckFileResult::Verdict verdict) const {
    const std::string words = m_bJapanese ? VerdictJapanese(verdict) : VerdictKey(verdict);
    if (!m_bColour) {
        return words;
    }
    const char* colour = verdict == QuarvelCheckFileResult::Verdict::kConforms        ? kGreen
                         : verdict == QuarvelCheckFileResult::Verdict::kContentErrors ? kYellow
                                                                                      : kRed;
    return colour + words + kReset;
}

std::string QuarvelCheckReport::Location(const QuarvelCheckEntry& entry, bool japanese) {
    if (entry.nLine == 0 && entry.nColumn == 0) {
        return {};
    }
    std::string text =
        japanese ? std::to_string(entry.nLine) + "行目" : "line " + std::to_string(entry.nLine);
    if (entry.nColumn > 0) {
        text += japanese ? " " + std::to_string(entry.nColumn) + "列"
                         : ", column " + std::to_string(entry.nColumn);
        if (!entry.strColumnName.empty()) {
            text += " " + entry.strColumnName;
        }
        text += " \"" + QuarvelCheckText::Shown(entry.strValue) + "\"";
    }
    return text + ": ";
}

std::string QuarvelCheckReport::Describe(const QuarvelCheckEntry& entry, bool japanese) {
    std::string text = Location(entry, japanese);
    text += entry.strCode;
    if (!entry.strMessage.empty()) {
        text += (entry.strCode.empty() ? "" : " ") + entry.strMessage;
    }
    return text;
}

bool QuarvelCheckReport::JapaneseWanted(const std::string& langOption) {
    if (!langOption.empty()) {
        return langOption == "ja";
    }
    const char* lang = std::getenv("LANG");
    return lang != nullptr && std::string(lang).rfind("ja_JP", 0) == 0;
}

std::string QuarvelCheckReport::Wrap(const std::string& first, const std::string& text,
                                     const std::string& indent) {
    std::string out = first;
    std::size_t used = ColumnsOfText(first);
    std::size_t lastSpace = std::string::npos;  // in `out`, within the current line
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = CharacterLength(static_cast<unsigned char>(text[i]));
        const std::string character = text.substr(i, length);
        const std::size_t columns = ColumnsOf(character);
        if (used + columns > kWidth && used > ColumnsOfText(indent)) {
            // Break at the last space of an English text; anywhere in a Japanese one.
            if (lastSpace != std::string::npos && out.size() - lastSpace < 30) {
                const std::string rest = out.substr(lastSpace + 1);
                out.erase(lastSpace);
                out += "\n" + indent + rest;
                used = ColumnsOfText(indent) + ColumnsOfText(rest);
            } else {
                out += "\n" + indent;
                used = ColumnsOfText(indent);
            }
            lastSpace = std::string::npos;
        }
        if (character == " ") {
            lastSpace = out.size();
        }
        out += character;
        used += columns;
        i += length;
    }
    return out;
}

nlohmann::ordered_json QuarvelCheckReport::ToJson(const QuarvelCheckFileResult& result) {
    nlohmann::ordered_json object;
    object["file"] = result.strPath;
    object["verdict"] = VerdictKey(result.verdict);
    if (result.verdict == QuarvelCheckFileResult::Verdict::kSkipped) {
        object["reason"] = result.strReason;
        return object;
    }
    if (!result.strNote.empty()) {
        object["note"] = result.strNote;
    }
    object["command"] = result.strCommand;
    object["reportId"] = result.strReportId;
    object["version"] = result.strVersion;
    for (const auto& [key, value] : result.record.items()) {
        object[key] = value;
    }
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const QuarvelCheckEntry& entry : result.vecEntries) {
        nlohmann::ordered_json item;
        item["line"] = entry.nLine;
        item["column"] = entry.nColumn;
        item["columnName"] = entry.strColumnName;
        item["value"] = entry.strValue;
        if (!entry.strFault.empty()) {
            item["fault"] = entry.strFault;
        }
        item["code"] = entry.strCode;
        item["message"] = entry.strMessage;
        item["expected"] = entry.strExpected;
        item["reason"] = entry.strReason;
        entries.push_back(std::move(item));
    }
    object["entries"] = std::move(entries);
    return object;
}

void QuarvelCheckReport::Print(const QuarvelCheckFileResult& result) {
    ++m_counts[static_cast<int>(result.verdict)];
    if (m_pHtml != nullptr) {
        m_pHtml->Add(result);
    }
    if (m_bJson) {
        PrintJson(ToJson(result));
        return;
    }
    m_out << QuarvelCheckText::ShownName(result.strPath);
    if (!result.strCommand.empty()) {
        m_out << " (" << result.strCommand << " " << result.strVersion << ")";
    }
    if (result.bListedOnly) {
        ++m_nListedOnly;
        --m_counts[static_cast<int>(result.verdict)];
    } else if (result.strReason == "no such file or folder") {
        ++m_nMissing;
    }
    m_out << ": "
          << (result.bListedOnly ? (m_bJapanese ? "一覧のみ" : "listed only")
                                 : VerdictWords(result.verdict));
    const auto words = [&](const std::string& text) {
        return QuarvelCheckText::ShownName(m_bJapanese ? InJapanese(text) : text);
    };
    if (!result.strReason.empty()) {
        m_out << " - " << words(result.strReason);
    }
    if (!result.strNote.empty()) {
        m_out << " (" << words(result.strNote) << ")";
    }
    m_out << '\n';
    for (const QuarvelCheckEntry& entry : result.vecEntries) {
        std::string message = entry.strCode;
        if (!entry.strMessage.empty()) {
            message += (entry.strCode.empty() ? "" : " ") + entry.strMessage;
        }
        m_out << Wrap("  " + Location(entry, m_bJapanese), message, "      ") << '\n';
        if (!entry.strExpected.empty()) {
            m_out << Wrap(m_bJapanese ? "    期待: " : "    expects: ", entry.strExpected, "      ")
                  << '\n';
        }
        if (!entry.strReason.empty()) {
            m_out << Wrap(m_bJapanese ? "    理由: " : "    because: ", entry.strReason, "      ")
                  << '\n';
        }
    }
}

int QuarvelCheckReport::Finish() {
    using Verdict = QuarvelCheckFileResult::Verdict;
    const std::size_t conforming = m_counts[static_cast<int>(Verdict::kConforms)];
    const std::size_t content = m_counts[static_cast<int>(Verdict::kContentErrors)];
    const std::size_t notExamined = m_counts[static_cast<int>(Verdict::kNotExamined)];
    const std::size_t skipped = m_counts[static_cast<int>(Verdict::kSkipped)];
    const std::size_t byName = skipped - m_nMissing;
    if (!m_bJson && m_bJapanese) {
        m_out << "結果: 適合 " << conforming << "件、内容に誤りあり " << content << "件、未検査 "
              << notExamined + skipped << "件";
        if (byName > 0 && m_nMissing > 0) {
            m_out << "（うち名前が様式に合わない " << byName << "件、ファイルがない " << m_nMissing
                  << "件）";
        } else if (byName > 0) {
            m_out << "（うち名前が様式に合わない " << byName << "件）";
        } else if (m_nMissing > 0) {
            m_out << "（うちファイルがない " << m_nMissing << "件）";
        }
        if (m_nListedOnly > 0) {
            m_out << "、一覧のみ " << m_nListedOnly << "件";
        }
        m_out << '\n';
    } else if (!m_bJson) {
        m_out << "Summary: " << conforming << " conforming, " << content << " with content errors, "
              << notExamined + skipped << " not examined";
        if (byName > 0 && m_nMissing > 0) {
            m_out << " (" << byName << " skipped by name, " << m_nMissing << " no such file)";
        } else if (byName > 0) {
            m_out << " (" << byName << " skipped by name)";
        } else if (m_nMissing > 0) {
            m_out << " (" << m_nMissing << " no such file)";
        }
        if (m_nListedOnly > 0) {
            m_out << ", " << m_nListedOnly << " listed only";
        }
        m_out << '\n';
    }
    const bool allConform = conforming > 0 && content == 0 && notExamined == 0 && skipped == 0;
    return allConform ? 0 : 1;
}

void QuarvelCheckReport::PrintJson(const nlohmann::ordered_json& value) {
    m_out << value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

int QuarvelCheckReport::PrintRecord(const CLICsvConvResultXML& record, bool withConformity) {
    if (m_bJson) {
        nlohmann::ordered_json object;
        object["Result"] = record.Result;
        object["DetailErrorInfo"] = record.DetailErrorInfo;
        object["Conformity"] = record.Conformity;
        PrintJson(object);
        return ExitStatus(record.Result);
    }
    m_out << "Result: " << record.Result << '\n';
    if (withConformity) {
        m_out << "Conformity: " << ConformityInWords(record.Conformity) << '\n';
    }
    PrintRecordEntries(m_out, record.DetailErrorInfo, "  ");
    return ExitStatus(record.Result);
}

void QuarvelCheckReport::PrintExpectations(const std::vector<QuarvelCheckEntry>& entries) {
    bool first = true;
    for (const QuarvelCheckEntry& entry : entries) {
        if (m_bJson || entry.strExpected.empty()) {
            continue;
        }
        if (first) {
            m_out << (m_bJapanese ? "各列に書くもの:\n" : "What the columns expect:\n");
            first = false;
        }
        const std::string location = Location(entry, m_bJapanese);
        m_out << "  " << location.substr(0, location.size() - 1) << '\n';
        m_out << Wrap(m_bJapanese ? "    期待: " : "    expects: ", entry.strExpected, "      ")
              << '\n';
        if (!entry.strReason.empty()) {
            m_out << Wrap(m_bJapanese ? "    理由: " : "    because: ", entry.strReason, "      ")
                  << '\n';
        }
    }
}

int QuarvelCheckReport::PrintXbrlRecord(const CLICsvConvXbrlResultXML& record) {
    if (m_bJson) {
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
        PrintJson(object);
        return ExitStatus(record.Result);
    }
    m_out << "Result: " << record.Result << '\n';
    PrintRecordEntries(m_out, record.DetailErrorInfo, "  ");
    m_out << "Files: " << record.XbrlCsvFileCount << '\n';
    const auto at = [](const std::vector<std::string>& array, std::size_t i) {
        return i < array.size() ? array[i] : std::string();
    };
    for (std::size_t i = 0; i < static_cast<std::size_t>(record.XbrlCsvFileCount); ++i) {
        m_out << "  " << QuarvelCheckText::ShownName(at(record.CsvFileNameArray, i)) << ": result "
              << CheckResultInWords(at(record.CheckResultArray, i)) << ", kinds "
              << at(record.XbrlTypeArray, i) << ", "
              << QuarvelCheckText::ShownName(at(record.CorporateNameArray, i)) << ", "
              << at(record.FiscalYearFromArray, i) << " - " << at(record.FiscalYearToArray, i)
              << '\n';
        PrintRecordEntries(m_out, at(record.DetailErrorInfoArray, i), "    ");
    }
    return ExitStatus(record.Result);
}
