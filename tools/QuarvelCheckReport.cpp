#include "QuarvelCheckReport.h"

#include <unistd.h>
#include <cstdlib>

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

}  // namespace

QuarvelCheckReport::QuarvelCheckReport(std::ostream& out, bool json, bool colour)
    : m_out(out), m_bJson(json), m_bColour(colour && !json) {}

bool QuarvelCheckReport::ColourWanted(int fileDescriptor) {
    const char* noColour = std::getenv("NO_COLOR");
    // As everywhere NO_COLOR is honoured: set and not empty, whatever its value.
    return isatty(fileDescriptor) == 1 && (noColour == nullptr || *noColour == '\0');
}

std::string QuarvelCheckReport::VerdictWords(QuarvelCheckFileResult::Verdict verdict) const {
    const std::string words = VerdictKey(verdict);
    if (!m_bColour) {
        return words;
    }
    const char* colour = verdict == QuarvelCheckFileResult::Verdict::kConforms        ? kGreen
                         : verdict == QuarvelCheckFileResult::Verdict::kContentErrors ? kYellow
                                                                                      : kRed;
    return colour + words + kReset;
}

std::string QuarvelCheckReport::Describe(const QuarvelCheckEntry& entry) {
    std::string text;
    if (entry.nLine > 0 || entry.nColumn > 0) {
        text = "line " + std::to_string(entry.nLine);
        if (entry.nColumn > 0) {
            text += ", column " + std::to_string(entry.nColumn);
            if (!entry.strColumnName.empty()) {
                text += " " + entry.strColumnName;
            }
            text += " \"" + QuarvelCheckText::Shown(entry.strValue) + "\"";
        }
        text += ": ";
    }
    text += entry.strCode;
    if (!entry.strMessage.empty()) {
        text += " " + entry.strMessage;
    }
    return text;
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
        item["code"] = entry.strCode;
        item["message"] = entry.strMessage;
        entries.push_back(std::move(item));
    }
    object["entries"] = std::move(entries);
    return object;
}

void QuarvelCheckReport::Print(const QuarvelCheckFileResult& result) {
    ++m_counts[static_cast<int>(result.verdict)];
    if (m_bJson) {
        // Values are UTF-8 once shown, but a file that is neither encoding never gets this far;
        // replace anything invalid rather than fail the whole report.
        m_out << ToJson(result).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
              << '\n';
        return;
    }
    m_out << result.strPath;
    if (!result.strCommand.empty()) {
        m_out << " (" << result.strCommand << " " << result.strVersion << ")";
    }
    m_out << ": " << VerdictWords(result.verdict);
    if (!result.strReason.empty()) {
        m_out << " - " << result.strReason;
    }
    if (!result.strNote.empty()) {
        m_out << " (" << result.strNote << ")";
    }
    m_out << '\n';
    for (const QuarvelCheckEntry& entry : result.vecEntries) {
        m_out << "  " << Describe(entry) << '\n';
    }
}

int QuarvelCheckReport::Finish() {
    using Verdict = QuarvelCheckFileResult::Verdict;
    const std::size_t conforming = m_counts[static_cast<int>(Verdict::kConforms)];
    const std::size_t content = m_counts[static_cast<int>(Verdict::kContentErrors)];
    const std::size_t notExamined = m_counts[static_cast<int>(Verdict::kNotExamined)];
    const std::size_t skipped = m_counts[static_cast<int>(Verdict::kSkipped)];
    if (!m_bJson) {
        m_out << "Summary: " << conforming << " conforming, " << content << " with content errors, "
              << notExamined + skipped << " not examined";
        if (skipped > 0) {
            m_out << " (" << skipped << " skipped by name)";
        }
        m_out << '\n';
    }
    const bool allConform = conforming > 0 && content == 0 && notExamined == 0 && skipped == 0;
    return allConform ? 0 : 1;
}
