#include "CLCValidateFile.h"

#include "CLCLog.h"
#include "CLCMacOSNative.h"
#include "CLCUtility.h"
#include "CLCXbrlDefine.h"

namespace {
constexpr const char* kFileNamePattern = "^HOT010_3\\.0(_(.+?)(_.+)?)?\\.[cC][sS][vV]$";
constexpr int64_t kMaxNameLength = 125;

// Compiled once per process: every statement file is checked against it several times.
const CLCRegex& FileNameRegex() {
    static const CLCRegex regex(kFileNamePattern);
    return regex;
}
}  // namespace

CLCValidateFile::CLCValidateFile() : m_pFileNameRegex(&FileNameRegex()) {}

std::string CLCValidateFile::NameOf(const std::string& path) {
    return CLCMacOSNative::getLastPathComponent(path, true);
}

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
    return m_pFileNameRegex->rgx(name);
}

bool CLCValidateFile::isValidateFileNameUsableChar(const std::string& name) {
    if (name.find_first_of("\t\n\v\r\"*/:<>?\\|") != std::string::npos) {
        return false;
    }
    return CLCUtility::IsKorinAvailableString(name);
}

bool CLCValidateFile::isValidateFileNameLen(const std::string& name) {
    return CLCMacOSNative::getCharacterLength(name) <= kMaxNameLength;
}

bool CLCValidateFile::getFileXBRLType(const std::string& name, std::string& kind) const {
    std::vector<std::string> groups;
    if (!m_pFileNameRegex->rgx(name, groups)) {
        return false;
    }
    // Groups: 1 "_kind[_rest]", 2 kind, 3 "_rest". The kind is the first that is empty or
    // holds no "_".
    std::string found;
    for (size_t i = 1; i < groups.size(); ++i) {
        if (groups[i].empty() || groups[i].find('_') == std::string::npos) {
            found = groups[i];
            break;
        }
    }
    kind = GetXbrlType(found);
    return true;
}

std::string CLCValidateFile::GetXbrlType(const std::string& text) const {
    return xbrl::FindStatementKind(text) != nullptr ? text : "-";
}
