#include "CLCCsvFile.h"

#include <new>

#include "CLCLog.h"
#include "CLCMacOSNative.h"
#include "CLCPublicFunction.h"
#include "CLCUtility.h"
#include "CLCXbrlDefine.h"

namespace {
constexpr const char* kSource = "Xbrl/CLCCsvFile";

bool Fail(int64_t line, const char* function, const char* message) {
    CLCUtility::AddOtherExceptionErrorInfo();
    CLCLog::OutputLog(kSource, line, function, message);
    return false;
}
}  // namespace

CLCCsvFile::CLCCsvFile() {
    InitMembers();
}

CLCCsvFile::~CLCCsvFile() {
    InitMembers();
}

void CLCCsvFile::InitMembers() {
    m_vecCsvLines.clear();
    m_strCsvData.clear();
}

bool CLCCsvFile::ReadCsvFile(const char* path) {
    constexpr const char* kFunction = "CLCCsvFile::ReadCsvFile";
    try {
        m_strCsvData.clear();
        if (path == nullptr || *path == '\0') {
            return Fail(__LINE__, kFunction, "ファイル名が設定されていません。");
        }
        if (!CLCMacOSNative::pathFileExists(path)) {
            return Fail(__LINE__, kFunction, "CSVファイルが存在しません。");
        }
        if (!CLCMacOSNative::pathFileIsRead(path)) {
            return Fail(__LINE__, kFunction, "CSVファイルリードエラーが発生しました。");
        }
        // The all-ones size of unreadable attributes counts as negative.
        if (static_cast<int64_t>(CLCMacOSNative::getFileSize(path)) <= 0) {
            return Fail(__LINE__, kFunction, "CSVファイルにデータがありません。");
        }
        m_strCsvData = CLCMacOSNative::readSJISFile(path);
        return ParseCsvData(m_strCsvData.c_str());
    } catch (...) {
        return Fail(__LINE__, kFunction, xbrl::kUnexpectedException);
    }
}

bool CLCCsvFile::ParseCsvData(const char* text) {
    if (text == nullptr) {
        return Fail(__LINE__, "CLCCsvFile::ParseCsvData", xbrl::kUnexpectedError);
    }
    std::string field;
    Row row;
    size_t fieldStart = 0;
    bool quoted = false;
    for (size_t i = 0;; ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '\0') {
                return StoreDataWithinBuffers(field, row, true);
            }
            if (c != '"') {
                field.push_back(c);
                continue;
            }
            // A quote closes the field only where a separator or a line end follows.
            const char next = text[i + 1];
            const bool closes =
                next == ',' || next == '\r' || next == '\n' || next == '\0' || text[i + 2] == '\n';
            if (!closes) {
                field.push_back(c);
            } else {
                quoted = false;
            }
            continue;
        }
        switch (c) {
            case '\0':
                if (row.empty() && field.empty()) {
                    return true;
                }
                return StoreDataWithinBuffers(field, row, true);
            case '\r':
            case '\n':
                if (!StoreDataWithinBuffers(field, row, true)) {
                    return false;
                }
                if (c == '\r' && text[i + 1] == '\n') {
                    ++i;
                }
                fieldStart = i + 1;
                break;
            case ',':
                if (!StoreDataWithinBuffers(field, row, false)) {
                    return false;
                }
                fieldStart = i + 1;
                break;
            case '"':
                if (i == fieldStart) {
                    quoted = true;
                } else {
                    field.push_back(c);
                }
                break;
            default:
                field.push_back(c);
                break;
        }
    }
}

bool CLCCsvFile::StoreDataWithinBuffers(std::string& field, Row& row, bool endOfRow) {
    try {
        row.push_back(CLCPublicFunction::StringTrim(field));
        field.clear();
        if (endOfRow) {
            m_vecCsvLines.push_back(std::move(row));
            row.clear();
        }
        return true;
    } catch (const std::bad_alloc&) {
        return Fail(__LINE__, "CLCCsvFile::StoreDataWithinBuffers", xbrl::kUnexpectedException);
    }
}
