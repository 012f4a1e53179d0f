// Helpers shared by the financial-statement check tests.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "CLCMacOSNative.h"
#include "CLCUtility.h"
#include "Xbrl/CLCCsvFile.h"
#include "Xbrl/CLCProcFacade.h"

namespace xbrltest {

namespace fs = std::filesystem;

// A row of exactly the given fields, as the statement reader yields rows.
class TestRow {
public:
    TestRow(std::initializer_list<std::string_view> fields) { file_.AppendRow(fields); }
    operator CLCCsvFile::Row() const { return file_.GetRow(0); }

private:
    CLCCsvFile file_;
};

// The rows of a reader as texts of their own.
inline std::vector<std::vector<std::string>> RowsOf(const CLCCsvFile& csv) {
    std::vector<std::vector<std::string>> rows;
    for (auto row = csv.GetCsvLineItelator(); row != csv.GetCsvLineEndItelator(); ++row) {
        rows.push_back((*row).ToStrings());
    }
    return rows;
}

inline std::string FixturePath(const std::string& relative) {
    return std::string(LUMBRA_TEST_FIXTURES) + "/" + relative;
}

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "xbrl-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

    // Writes the UTF-8 text as Windows-31J.
    std::string WriteSjis(const std::string& name, const std::string& utf8) const {
        const auto bytes = CLCMacOSNative::encodeSJIS(utf8);
        return WriteBytes(name, bytes.value_or(std::string()));
    }
    std::string WriteBytes(const std::string& name, const std::string& bytes) const {
        const std::string file = File(name);
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

private:
    std::string path_;
};

// Points the library at another resource bundle for the life of the object.
class ScopedBundle {
public:
    explicit ScopedBundle(const std::string& bundle) {
        if (const char* old = std::getenv("QUARVEL_BUNDLE_PATH")) {
            old_ = old;
        }
        setenv("QUARVEL_BUNDLE_PATH", bundle.c_str(), 1);
    }
    ~ScopedBundle() {
        if (old_) {
            setenv("QUARVEL_BUNDLE_PATH", old_->c_str(), 1);
        } else {
            unsetenv("QUARVEL_BUNDLE_PATH");
        }
    }
    ScopedBundle(const ScopedBundle&) = delete;
    ScopedBundle& operator=(const ScopedBundle&) = delete;

private:
    std::optional<std::string> old_;
};

// The test bundle: a small check definition and small code lists.
inline std::string TestBundle() {
    return FixturePath("bundle");
}
inline std::string TestResourceFolder() {
    return TestBundle() + "/Xbrl/V3.0";
}
inline std::string TestDefinition() {
    return TestResourceFolder() + "/CLCAccountBookCheckDefinition2.xml";
}

// The error list as its detail error info, leaving the list empty.
inline std::string TakeErrors() {
    std::string errors = CLCUtility::GetError();
    CLCUtility::ClearErrorInfo();
    return errors;
}

// Lines joined by CR LF, as the filing service's files are written.
inline std::string Csv(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

// A statement header of the given kind with a title row.
inline std::vector<std::string> Header(const std::string& kind, const std::string& title,
                                       const std::string& company = "株式会社テスト",
                                       const std::string& from = "2024-04-01",
                                       const std::string& to = "2025-03-31") {
    return {"A," + kind + ",,,", "B," + company + ",,,", "C1," + from + ",,,", "C2," + to + ",,,",
            title + ",,,,"};
}

inline std::vector<std::string> operator+(std::vector<std::string> lines,
                                          const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

// "name:kind:detail" of every entry of a folder check, in order.
inline std::vector<std::string> ResultSummary(const CLCProcFacade::ResultList& results) {
    std::vector<std::string> lines;
    for (const auto& entry : results) {
        lines.push_back(fs::path(entry.strFileName).filename().string() + ":" +
                        std::to_string(entry.nCheckResult) + ":" + entry.strDetailErrorInfo);
    }
    return lines;
}

}  // namespace xbrltest
