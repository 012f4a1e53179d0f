#include "CLCDatXMLManager.h"

#include <cstdlib>
#include <memory>

#include "CLCDOMParser.h"
#include "CLCDatConvertInfo.h"
#include "CLCDatCsvFile.h"
#include "CLCDatDefinition.h"
#include "CLCDatFailure.h"
#include "CLCDatITData.h"
#include "CLCDatValidator.h"
#include "CLCLog.h"
#include "CLCMacOSNative.h"
#include "CLCPublicFunction.h"
#include "CLCUtility.h"
#include "DATCaRiVr.h"

namespace {
constexpr const char* kSourceFile = "DetailAccountTitle/CLCDatXMLManager";
constexpr int64_t kMaxFileNameLength = 125;

// A macro rather than a function, so that __LINE__ gives the line of the caller.
#define DAT_LOG(function, message) CLCLog::OutputLog(kSourceFile, __LINE__, function, message)

// Building a std::string from a null pointer is undefined, so null becomes an empty text, which
// the file name rule then rejects.
std::string Text(const char* value) {
    return value != nullptr ? value : "";
}

std::string Trimmed(const char* value) {
    return CLCPublicFunction::CharacterTrim(value, true);
}

// The last component of a path.
std::string FileNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The last component without its extension (everything from its last ".").
std::string StemOf(const std::string& path) {
    const std::string name = FileNameOf(path);
    // "HOI020_4.0.csv" gives "HOI020_4.0". Without a "." rfind returns npos, which as a length
    // keeps the whole name.
    return name.substr(0, name.rfind('.'));
}

// Splits a name at its first "." into stem and minor part, the minor part cut before a "_".
// False when there is no "." or it is the last character.
bool SplitName(const std::string& name, std::string& stem, std::string& minor) {
    const auto dot = name.find('.');
    if (dot == std::string::npos || dot + 1 == name.size()) {
        return false;
    }
    stem = name.substr(0, dot);
    minor = name.substr(dot + 1);
    // "HOI020_4.0_2" has the minor part "0_2" at this point and "0" after the cut. Without a "_"
    // it stays whole.
    minor = minor.substr(0, minor.find('_'));
    return true;
}

CLCDatITData* ITData() {
    return CLCDatConvertInfo::instance()->GetITData();
}
}  // namespace

// Terminate reports failure by throwing, and an exception leaving a destructor would end the
// program, so it is swallowed here after Terminate has logged it.
CLCDatXMLManager::~CLCDatXMLManager() {
    try {
        Terminate(true);
    } catch (...) {
    }
}

void CLCDatXMLManager::Terminate(bool destroy) {
    try {
        if (destroy) {
            CLCDatConvertInfo::destroy();
        }
    } catch (...) {
        DAT_LOG("CLCDatXMLManager::Terminate", "想定外エラーが発生しました。");
        throw CLCDatFailure{};
    }
}

// Shared ending of the catch blocks: it returns -1 so that callers can return its result directly.
// Nothing in this class clears m_bCannotExamine again, so one unexpected error marks the whole
// call.
int CLCDatXMLManager::Unexpected(const char* function) {
    m_bCannotExamine = true;
    CLCUtility::AddOtherExceptionErrorInfo();
    DAT_LOG(function, "想定外エラーが発生しました。");
    return -1;
}

int CLCDatXMLManager::InitObject() {
    if (!SetTypeCaseInside()) {
        throw CLCDatFailure{};
    }
    return 0;
}

bool CLCDatXMLManager::SetTypeCaseInside() {
    ITData()->SetTypeCase(m_nTypeCase);
    return true;
}

int CLCDatXMLManager::InitForPath(int64_t kind, const char* value) {
    try {
        if (kind != ARGVALID_CSV && kind != ARGVALID_PROPFOLDER && kind != ARGVALID_CSVWRITE) {
            return 0;
        }
        std::string path = Trimmed(value);
        CLCDatValidator validator;
        validator.Initialize(kind, static_cast<const char*>(nullptr));
        if (kind == ARGVALID_CSV) {
            if (validator.Validate(path, 9999, ARGVALID_CSV) != 0) {
                return -1;
            }
            // Stored only after validation, so a rejected path never reaches the steps that read
            // m_strCsvPath.
            m_strCsvPath = path;
            return SetITData(ARGVALID_CSV, path.c_str());
        }
        if (kind == ARGVALID_PROPFOLDER) {
            // An empty name is not joined to the bundle path. Otherwise the validator would be
            // given the bundle folder itself instead of the empty argument.
            if (!path.empty()) {
                // Without a bundle the bare folder name would be looked up in whatever folder
                // the program runs in: definitions come from the bundle or from nowhere.
                const std::string bundle = CLCMacOSNative::getBundlePath();
                if (bundle.empty()) {
                    DAT_LOG("CLCDatXMLManager::InitForPath", "リソースバンドルが見つかりません。");
                    CLCUtility::AddCsvErrorInfo(9999, ARGVALID_PROPFOLDER, "HCL9240E");
                    return -1;
                }
                path = CLCMacOSNative::appendFilePath(bundle, path);
            }
            if (validator.Validate(path, 9999, ARGVALID_PROPFOLDER) != 0) {
                return -1;
            }
            m_strPropFolder = path;
            return 0;
        }
        // Only ARGVALID_CSVWRITE gets this far. Its path is checked but not kept, since this class
        // reads nothing from it.
        return validator.Validate(path, 9999, ARGVALID_CSV) != 0 ? -1 : 0;
    } catch (...) {
        return Unexpected("CLCDatXMLManager::InitForPath");
    }
}

int CLCDatXMLManager::SetITData(int64_t kind, const char* value) {
    try {
        const std::string trimmed = Trimmed(value);
        // Nothing to store: InitForPath has already checked the path and put it in m_strCsvPath
        // before calling here.
        if (kind == ARGVALID_CSV) {
            return 0;
        }
        if (kind == ARGVALID_VR) {
            return SetStyleVersion(trimmed);
        }
        ITData()->Initialize(kind, static_cast<const char*>(nullptr));
        return ITData()->SetITData(kind, trimmed);
    } catch (...) {
        return Unexpected("CLCDatXMLManager::SetITData");
    }
}

int CLCDatXMLManager::SetStyleVersion(const std::string& styleVersion) {
    if (IsCorrectCsvFilenameInternal(m_strCsvPath) != 0) {
        CLCUtility::AddCsvErrorInfo(0, 0, "HCL9350E");
        // A non-empty id makes later GetReportId calls return "-" without opening the file, and
        // makes SetInputReportVersion refuse the version.
        m_strReportId = "-";
        return -1;
    }
    const std::string reportId = GetReportId();
    // No entry is added here; GetReportId has already decided whether its failure deserves one.
    if (reportId.empty()) {
        return -1;
    }
    // The version becomes part of a path inside the definition folder: one that would leave the
    // folder names no definition.
    const bool leavesFolder = styleVersion.find_first_of("/\\") != std::string::npos;
    if (leavesFolder || (ITData()->IsUtiwakeOn() && !CheckStyleVersion(reportId, styleVersion))) {
        CLCUtility::AddCsvErrorInfo(9999, ARGVALID_VR, "HCL9250E");
        return -1;
    }
    const std::string definition = DefinitionPath(reportId, styleVersion);
    ITData()->Initialize(ARGVALID_VR, definition.c_str());
    // The bare version is stored, not the path. GetIdVr and LoadCsvWithDefinition fetch it again
    // to rebuild the same definition path.
    return ITData()->SetITData(ARGVALID_VR, styleVersion) != 0 ? -1 : 0;
}

std::string CLCDatXMLManager::DefinitionPath(const std::string& reportId,
                                             const std::string& version) const {
    // Id "HOI020" and version "4.0" name the file "HOI020_4.0_vld.xml" in the definition folder.
    return CLCMacOSNative::appendFilePath(m_strPropFolder, reportId + "_" + version + "_vld.xml");
}

int CLCDatXMLManager::IsCorrectCsvFilename(const char* path) {
    try {
        if (IsCorrectCsvFilenameInternal(Text(path)) == 0) {
            return 0;
        }
        CLCUtility::AddCsvErrorInfo(0, 0, "HCL9350E");
        DAT_LOG("CLCDatXMLManager::IsCorrectCsvFilename", "ファイル名が命名規則に従っていない");
        return -1;
    } catch (...) {
        return Unexpected("CLCDatXMLManager::IsCorrectCsvFilename");
    }
}

bool CLCDatXMLManager::SplitCsvFilename(const std::string& path, std::string& stem,
                                        std::string& minor) {
    const std::string name = StemOf(path);
    // "HOI020_4.csv" fails here: once the extension is gone, no "." is left to split at.
    return !name.empty() && SplitName(name, stem, minor);
}

int CLCDatXMLManager::IsCorrectCsvFilenameInternal(const std::string& path) {
    std::string stem;
    std::string minor;
    if (!SplitCsvFilename(path, stem, minor)) {
        return -1;
    }
    // Once the report id is known, the name must fit the one definition in use. An empty GetIdVr
    // result cannot be split and so rejects the name. Before that, a match with any listed pair of
    // the type case is enough.
    if (!m_strReportId.empty()) {
        return IsValidFilename(stem, minor, GetIdVr()) ? 0 : -1;
    }
    if ((m_nTypeCase & 0x0001) != 0) {
        for (const DATCaRiVrGroup& group : DATCaRiVr) {
            // All bits of the mask must be present: a mask of 0x0101 would apply to type case
            // 0x0101 but not to 0x0001.
            if (!DATGroupApplies(group.nMask, m_nTypeCase)) {
                continue;
            }
            for (const DATReportVersion& pair : group.pairs) {
                if (IsValidFilename(stem, minor, pair.szReportId, pair.szVersion)) {
                    return 0;
                }
            }
        }
    } else if ((m_nTypeCase & kDATCaRiVrBEPMask) != 0) {
        for (const DATReportVersion& pair : DATCaRiVrBEP) {
            if (IsValidFilename(stem, minor, pair.szReportId, pair.szVersion)) {
                return 0;
            }
        }
    }
    return -1;
}

bool CLCDatXMLManager::IsValidFilename(const std::string& stem, const std::string& minor,
                                       const char* reportId, const char* version) {
    // Empty table slots hold a null id, from which no std::string may be built; they match no
    // name.
    if (reportId == nullptr || version == nullptr) {
        return false;
    }
    return IsValidFilename(stem, minor, std::string(reportId) + "_" + version);
}

bool CLCDatXMLManager::IsValidFilename(const std::string& stem, const std::string& minor,
                                       const std::string& idAndVersion) {
    std::string expectedStem;
    std::string expectedMinor;
    if (!SplitName(idAndVersion, expectedStem, expectedMinor)) {
        return false;
    }
    // The listed minor version is an upper limit, and the digit counts must agree. Against
    // "HOI020_4.2", the names "HOI020_4.0" and "HOI020_4.2" pass, "HOI020_4.3" is too high, and
    // "HOI020_4.10" fails on length.
    return stem == expectedStem && minor.size() == expectedMinor.size() &&
           std::atoi(minor.c_str()) <= std::atoi(expectedMinor.c_str());
}

std::string CLCDatXMLManager::GetReportId() {
    if (!m_strReportId.empty()) {
        return m_strReportId;
    }
    try {
        if (const char* problem = CLCDatCsvFile::FileProblem(m_strCsvPath)) {
            DAT_LOG("CLCDatXMLManager::GetReportId", problem);
            if (IsFirstGeneration()) {
                CLCUtility::AddParamErrorInfoDefinition(ARGVALID_CSV, "HCL9230E");
            }
            return {};
        }

        // A text that is not Windows-31J reads as empty and has no report id; a file that could
        // not be read at all cannot be judged by its appearance either.
        CLCMacOSNative::ReadStatus status;
        m_strCsvData = CLCMacOSNative::readSJISFile(m_strCsvPath, status, m_bCsvAccepted);
        if (status == CLCMacOSNative::ReadStatus::Unreadable ||
            status == CLCMacOSNative::ReadStatus::TooLarge) {
            DAT_LOG("CLCDatXMLManager::GetReportId", "CSVファイルリードエラーが発生しました。");
            CLCUtility::AddParamErrorInfoDefinition(ARGVALID_CSV, "HCL9230E");
            m_bCannotExamine = true;
            return {};
        }
        const auto comma = m_strCsvData.find(',');
        if (comma == std::string::npos) {
            DAT_LOG("CLCDatXMLManager::GetReportId", "フォーマット区分が正しくない");
            if (IsFirstGeneration()) {
                CLCUtility::AddCsvErrorInfo(1, 1, "HCL9580E");
            }
            return {};
        }
        std::string field = m_strCsvData.substr(0, comma);
        if (field.size() >= 2 && field.front() == '"') {
            field.erase(0, 1);
        }
        if (!field.empty() && field.back() == '"') {
            field = field.substr(0, field.find('"'));
        }
        if (CLCDatCsvFile::TrimField(field).empty()) {
            DAT_LOG("CLCDatXMLManager::GetReportId", "フォーマット区分が空欄");
            if (IsFirstGeneration()) {
                CLCUtility::AddCsvErrorInfo(1, 1, "HCL9570E");
            }
            return {};
        }
        const std::string stem = StemOf(m_strCsvPath);
        m_strReportId = stem.substr(0, stem.find('_'));
        return m_strReportId;
    } catch (...) {
        DAT_LOG("CLCDatXMLManager::GetReportId", "想定外エラーが発生しました。");
        throw CLCDatFailure{};
    }
}

std::string CLCDatXMLManager::GetIdVr() {
    const std::string path = DefinitionPath(m_strReportId, ITData()->GetITData(ARGVALID_VR));
    auto parser = std::make_unique<CLCDOMParser>();
    std::string idVr;
    if (!parser->ParseDefinition(path)) {
        DAT_LOG("CLCDatXMLManager::GetIdVr", "検証定義体の読み込みでエラーが発生しました。");
        CLCUtility::AddOtherExceptionErrorInfo();
    } else if (parser->MoveRoot() == 0 && parser->MoveFirstChild() == 0) {
        // The id and version come from the attributes of the root's first child, not from the file
        // name the definition was opened under.
        idVr = parser->GetAttribute("reportId") + "_" + parser->GetAttribute("reportVR");
    }
    parser->Terminate();
    return idVr;
}

bool CLCDatXMLManager::CheckStyleVersion(const std::string& reportId,
                                         const std::string& styleVersion) const {
    for (const DATCaRiVrGroup& group : DATCaRiVr) {
        if (!DATGroupApplies(group.nMask, m_nTypeCase)) {
            continue;
        }
        for (const DATReportVersion& pair : group.pairs) {
            // The null test must come first, since comparing a std::string with a null pointer is
            // undefined. Unlike the file name rule, the version must match exactly: a lower minor
            // version is not accepted.
            if (pair.szReportId != nullptr && reportId == pair.szReportId &&
                styleVersion == pair.szVersion) {
                return true;
            }
        }
    }
    return false;
}

bool CLCDatXMLManager::SetInputReportVersion(const char* styleVersion) {
    if (!m_strReportId.empty()) {
        return false;
    }
    m_strInputReportVersion = Text(styleVersion);
    return true;
}

int CLCDatXMLManager::AppearanceCheck(const char* path) {
    try {
        const std::string trimmed = Trimmed(path);
        if (IsCorrectCsvFilenameInternal(trimmed) != 0) {
            CLCUtility::AddCsvErrorInfo(0, 0, "HCL9350E");
            return -1;
        }
        const std::string fileName = FileNameOf(trimmed);
        if (!CLCUtility::IsKorinAvailableString(fileName)) {
            CLCUtility::AddCsvErrorInfo(0, 0, "HCL8230E");
            DAT_LOG("CLCDatXMLManager::AppearanceCheck", "ファイル名にKorin利用可能文字以外を含む");
            return -1;
        }
        // The scan reads the trimmed text; the text itself is kept for reading the records.
        CLCDatCsvFile scan;
        if (scan.ParseSimply(CLCDatCsvFile::TrimView(m_strCsvData), false, m_bCsvAccepted) != 0) {
            DAT_LOG("CLCDatXMLManager::AppearanceCheck", "CSVデータにKorin利用可能文字以外を含む");
            return -1;
        }
        if (CLCMacOSNative::getCharacterLength(fileName) > kMaxFileNameLength) {
            CLCUtility::AddCsvErrorInfo(0, 0, "HCL9660E");
            return -1;
        }
        return 0;
    } catch (...) {
        return Unexpected("CLCDatXMLManager::AppearanceCheck");
    }
}

int CLCDatXMLManager::LoadCsvWithDefinition() {
    const char* function = "CLCDatXMLManager::LoadCsvWithDefinition";
    try {
        const std::string reportId = GetReportId();
        if (reportId.empty()) {
            return Unexpected(function);
        }
        // The definition is parsed once per process and shared (see CLCDefinitionCache).
        auto parser = std::make_unique<CLCDOMParser>();
        if (!parser->ParseDefinition(DefinitionPath(reportId, ITData()->GetITData(ARGVALID_VR)))) {
            DAT_LOG(function, "検証定義体の読み込みでエラーが発生しました。");
            parser->Terminate();
            return Unexpected(function);
        }
        auto [csv, definition, arguments] = CLCDatConvertInfo::instance()->GetConvertTable();
        (void)arguments;
        int result = 0;
        try {
            // The text read for the report id is the file's text: no need to decode it again.
            // The records keep it from here on.
            result = csv->ReadFile(m_strCsvPath, parser.get(),
                                   m_strCsvData.empty() ? nullptr : &m_strCsvData, m_bCsvAccepted);
            if (result == 0) {
                definition->ClearVecRootNode();
                if (definition->CreateValidDefinition(csv->GetFormatKubun(), parser.get()) != 0) {
                    result = Unexpected(function);
                }
            }
        } catch (...) {
            parser->Terminate();
            throw;
        }
        parser->Terminate();
        return result;
    } catch (...) {
        return Unexpected(function);
    }
}

int CLCDatXMLManager::ValidateCsv() {
    try {
        auto [csv, definition, arguments] = CLCDatConvertInfo::instance()->GetConvertTable();
        (void)arguments;
        // Needs a successful LoadCsvWithDefinition, which fills both the records and the
        // definition tree used here. Any non-zero result becomes -1.
        return definition->ValidateCsv(csv) != 0 ? -1 : 0;
    } catch (...) {
        return Unexpected("CLCDatXMLManager::ValidateCsv");
    }
}
