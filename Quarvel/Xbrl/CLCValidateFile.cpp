#include "CLCValidateFile.h"

#include "CLCLog.h"
#include "CLCMacOSNative.h"
#include "CLCUtility.h"
#include "CLCXbrlDefine.h"

namespace {
constexpr int64_t kMaxNameLength = 125;
}  // namespace

std::string CLCValidateFile::NameOf(const std::string& path) {
    return CLCMacOSNative::getLastPathComponent(path, true);
}

// The error entry is added in either case; log decides only whether a log line goes with it.
void CLCValidateFile::Refuse(const std::string& code, bool log) {
    CLCUtility::AddParamErrorInfoDefinition(code);
    if (log) {
        CLCLog::OutputLog("Xbrl/CLCValidateFile", __LINE__, "DoCheck",
                          "財務諸表CSVファイルのチェックでエラーが検出されました。");
    }
}

bool CLCValidateFile::DoCheck(const std::string& path) {
    const std::string name = NameOf(path);
    const char* code = !isValidateCSVFileNameFormat(name)    ? "HCL9930E"
                       : !isValidateFileNameUsableChar(name) ? "HCL9060E"
                       : !isValidateFileNameLen(name)        ? "HCL9660E"
                                                             : nullptr;
    if (code == nullptr) {
        return true;
    }
    Refuse(code, true);
    return false;
}

bool CLCValidateFile::isValidateCSVFileNameFormat(const std::string& name) const {
    std::array<std::string_view, 3> groups;
    return MatchFileName(name, groups);
}

bool CLCValidateFile::MatchFileName(std::string_view name,
                                    std::array<std::string_view, 3>& groups) {
    constexpr std::string_view kPrefix = "HOT010_3.0";
    constexpr size_t kSuffixLength = 4;  // ".csv" in any case
    groups = {};
    if (name.size() < kPrefix.size() + kSuffixLength || name.substr(0, kPrefix.size()) != kPrefix) {
        return false;
    }
    const std::string_view suffix = name.substr(name.size() - kSuffixLength);
    const auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    if (suffix[0] != '.' || lower(suffix[1]) != 'c' || lower(suffix[2]) != 's' ||
        lower(suffix[3]) != 'v') {
        return false;
    }
    const std::string_view middle =
        name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffixLength);
    if (middle.empty()) {
        return true;  // the optional group takes no part
    }
    // "_" and at least one more byte, none of them a line end.
    if (middle[0] != '_' || middle.size() < 2 || middle.find_first_of("\r\n") != middle.npos) {
        return false;
    }
    const std::string_view rest = middle.substr(1);
    // Group 2 is as short as it can be: it ends at the first "_" after its first byte that
    // leaves group 3 ("_" and at least one byte) something to match, else at the end.
    size_t end = rest.size();
    for (size_t i = 1; i + 1 < rest.size(); ++i) {
        if (rest[i] == '_') {
            end = i;
            break;
        }
    }
    groups = {middle, rest.substr(0, end), rest.substr(end)};
    return true;
}

bool CLCValidateFile::isValidateFileNameUsableChar(const std::string& name) {
    if (name.find_first_of("\t\n\v\r\"*/:<>?\\|") != std::string::npos) {
        return false;
    }
    return CLCUtility::IsKorinAvailableString(name);
}

bool CLCValidateFile::isValidateFileNameLen(const std::string& name) {
    // A name of 125 characters passes, one of 126 fails.
    return CLCMacOSNative::getCharacterLength(name) <= kMaxNameLength;
}

bool CLCValidateFile::getFileXBRLType(const std::string& name, std::string& kind) const {
    std::array<std::string_view, 3> groups;
    if (!MatchFileName(name, groups)) {
        return false;
    }
    // Groups: 1 "_kind[_rest]", 2 kind, 3 "_rest". The kind is the first that is empty or
    // holds no "_".
    std::string_view found;
    for (const std::string_view group : groups) {
        if (group.empty() || group.find('_') == std::string_view::npos) {
            found = group;
            break;
        }
    }
    kind = GetXbrlType(std::string(found));
    return true;
}

std::string CLCValidateFile::GetXbrlType(const std::string& text) const {
    return xbrl::FindStatementKind(text) != nullptr ? text : "-";
}
