// A temporary world for lumbra-extension: shared container root, runtime folder, INI folder,
// user files, scripted dialogs, and either the real host program or a stand-in that records
// what it was asked and answers with a prepared data file.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include "CLAppGroupsOperation.h"
#include "ExtensionHarness.h"

namespace harness {

inline const std::string kBinaryDir = LUMBRA_BINARY_DIR;
inline const std::string kSourceDir = LUMBRA_SOURCE_DIR;
inline const std::string kFixtures = LUMBRA_TEST_FIXTURES;
inline const Json kStoreErrorReply = {{"result", "E_FAIL"},
                                      {"detailErrorInfo", "00000-0000000-HE00242E"}};

struct Waiting {
    int pollingInterval = 1000;
    int pollingRetry = 3600;
    int endPollingInterval = 100;
    int endPollingRetry = 20;
};

class ExtensionFixture : public ::testing::Test {
protected:
    fs::path root, appGroups, runtime, ini, detail, xbrl, out, home, fake;

    fs::path container() const { return appGroups / "group.jp.vell.Lumbra"; }
    fs::path uidFolder(const std::string& uid) const { return container() / uid; }
    std::string fakeHost() const { return kFixtures + "/fake-host.sh"; }
    std::string realHost() const { return kBinaryDir + "/bin/lumbra"; }

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "lumbra-ext-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        appGroups = root / "app-groups";
        runtime = root / "run";
        ini = root / "ini";
        detail = root / "detail";
        xbrl = root / "xbrl";
        out = root / "out";
        home = root / "home";
        fake = root / "fake";
        for (const auto& dir : {appGroups, runtime, ini, detail, xbrl, out, home, fake}) {
            fs::create_directories(dir);
        }
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        writeText(ini / "Lumbra.ini", "Version=4.0.2\n");

        const std::string pemmetInfo =
            std::regex_replace(readText(kBinaryDir + "/share/lumbra/Pemmet.Info.plist"),
                               std::regex("(<key>iniFileFolder</key>\\s*<string>)[^<]*(</string>)"),
                               "$1" + ini.string() + "/$2");
        writeText(root / "Pemmet.Info.plist", pemmetInfo);

        // This process reads and prepares data files with the library itself.
        setenv("LUMBRA_APP_GROUPS_ROOT", appGroups.c_str(), 1);
        setenv("LUMBRA_INFO_PLIST",
               (kBinaryDir + "/share/lumbra/LumbraExtension.Info.plist").c_str(), 1);
        setenv("PEMMET_INFO_PLIST", (root / "Pemmet.Info.plist").c_str(), 1);
    }

    void TearDown() override {
        if (m_bRealHost) {
            // A host still running ends at a URL whose uid folder does not exist.
            run({realHost(), "Lumbra://CsvConvEndProcess?uid=teardownNoSuchVisit"},
                childEnvironment(std::nullopt), 15000);
        }
        // In a sanitizer build the program's own reports land in its log.
        const std::string log = readText(root / "extension.log");
        for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"}) {
            EXPECT_EQ(log.find(report), std::string::npos) << log;
        }
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // Settings of lumbra-extension with the given host program and waiting limits.
    fs::path extensionInfo(const std::string& host, const Waiting& waiting) {
        const fs::path path =
            root / ("LumbraExtension." + std::to_string(++m_nInfoFiles) + ".plist");
        std::string text =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<plist version=\"1.0\"><dict>\n"
            "<key>CFBundleIdentifier</key><string>jp.vell.Lumbra.Extension</string>\n"
            "<key>bundleGroupId</key><string>group.jp.vell.Lumbra</string>\n"
            "<key>hostExecutable</key><string>" +
            host +
            "</string>\n"
            "<key>pollingInterval</key><integer>" +
            std::to_string(waiting.pollingInterval) +
            "</integer>\n<key>pollingRetry</key><integer>" + std::to_string(waiting.pollingRetry) +
            "</integer>\n<key>endPollingInterval</key><integer>" +
            std::to_string(waiting.endPollingInterval) +
            "</integer>\n<key>endPollingRetry</key><integer>" +
            std::to_string(waiting.endPollingRetry) + "</integer>\n</dict></plist>\n";
        writeText(path, text);
        return path;
    }

    std::vector<std::string> childEnvironment(const std::optional<fs::path>& info) const {
        std::map<std::string, std::string> variables = {
            {"LUMBRA_APP_GROUPS_ROOT", appGroups.string()},
            {"XDG_RUNTIME_DIR", runtime.string()},
            {"PEMMET_INFO_PLIST", (root / "Pemmet.Info.plist").string()},
            {"HOME", home.string()},
            {"FAKE_HOST_DIR", fake.string()},
            {"LUMBRA_DIALOG_SCRIPT", (root / "dialogs.txt").string()},
            {"LUMBRA_INFO_PLIST", info ? info->string() : ""},
            {"LUMBRA_REAL_HOST", realHost()},
            {"DISPLAY", ""},
            {"WAYLAND_DISPLAY", ""}};
        for (const auto& [name, value] : extraEnvironment) {
            variables[name] = value;
        }
        return environmentWith(variables);
    }

    // Variables set for the programs started after they were set (the host inherits them).
    std::map<std::string, std::string> extraEnvironment;

    // lumbra-extension with its built settings (the real host) or with the given ones.
    std::unique_ptr<ExtensionProcess> launch(const std::optional<fs::path>& info = std::nullopt,
                                             bool startsRealHost = false) {
        m_bRealHost = m_bRealHost || !info || startsRealHost;
        auto process = std::make_unique<ExtensionProcess>(
            kBinaryDir + "/bin/lumbra-extension", childEnvironment(info), root / "extension.log");
        EXPECT_TRUE(process->started());
        return process;
    }

    // lumbra-extension with the stand-in host and short waits.
    std::unique_ptr<ExtensionProcess> launchWithFakeHost(Waiting waiting = {50, 10, 50, 4}) {
        return launch(extensionInfo(fakeHost(), waiting));
    }

    void dialogs(const std::string& lines) { writeText(root / "dialogs.txt", lines); }

    // The whole data file of a uid folder, read through the library.
    Json dataFile(const std::string& uid) {
        std::optional<CLStoreError> error;
        auto store = CLAppGroupsOperation::init(uid, &error);
        if (!store) {
            return Json();
        }
        return store->getAppGroup(std::nullopt, &error).value_or(Json());
    }

    // The data file once the extension has emptied it after an answer: that clear follows the
    // reply, so the file is read until it holds only the kept keys (at most a few seconds).
    Json dataFileAfterAnswer(const std::string& uid,
                             const std::set<std::string>& kept = std::set<std::string>{}) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        Json file = dataFile(uid);
        while (file.is_object() && keysOf(file) != kept &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            file = dataFile(uid);
        }
        return file;
    }

    void storeKeys(const std::string& uid, const Json& keys) {
        std::optional<CLStoreError> error;
        auto store = CLAppGroupsOperation::init(uid, &error);
        ASSERT_TRUE(store);
        for (const auto& [key, value] : keys.items()) {
            store->setAppGroup(key, value, &error);
            ASSERT_FALSE(error) << key;
        }
    }

    // The data file the stand-in host puts in place when it is woken.
    void fakeAnswer(const Json& keys) {
        const std::string scratch = "scratchAnswer";
        storeKeys(scratch, keys);
        fs::copy_file(uidFolder(scratch) / "data.plist", fake / "answer.plist",
                      fs::copy_options::overwrite_existing);
        fs::remove_all(uidFolder(scratch));
    }

    std::vector<std::string> fakeUrls() const {
        std::vector<std::string> urls;
        std::istringstream lines(readText(fake / "urls"));
        for (std::string line; std::getline(lines, line);) {
            urls.push_back(line);
        }
        return urls;
    }

    std::set<std::string> containerEntries() const {
        std::set<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(container(), error)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    static std::set<std::string> keysOf(const Json& object) {
        std::set<std::string> keys;
        for (const auto& [key, value] : object.items()) {
            keys.insert(key);
        }
        return keys;
    }

    static Json reply(const std::string& name, const Json& userInfo) {
        return {{"name", name}, {"userInfo", userInfo}};
    }

private:
    bool m_bRealHost = false;
    int m_nInfoFiles = 0;
};

}  // namespace harness
