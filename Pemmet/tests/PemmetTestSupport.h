/*
 * Gives the tests raw file access, a capture of standard error and a fixture that builds a
 * temporary folder tree. The fixture points the environment variables at that tree before each
 * test body, so the code under test finds its settings and stores there. TearDown removes the tree
 * again, and a test has to create its stores after SetUp has run.
 */
#ifndef PEMMET_TESTS_PEMMETTESTSUPPORT_H
#define PEMMET_TESTS_PEMMETTESTSUPPORT_H

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "CLPlistFile.h"

namespace pemmet_test {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty text, the same as an empty file.
inline std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

inline void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so the file is closed and complete when the statement ends.
    std::ofstream(path, std::ios::binary) << text;
}

// The value as the one element of an array, moved (not copied) so that deep values cost little.
inline nlohmann::json wrapped(nlohmann::json value) {
    // Built with push_back because braces around a json value can be taken as a copy instead of a
    // one-element array.
    nlohmann::json array = nlohmann::json::array();
    array.push_back(std::move(value));
    return array;
}

// Sends standard error to a file while it lives, so tests can read the log lines.
class StderrCapture {
public:
    StderrCapture() {
        char name[] = "/tmp/pemmet-stderr-XXXXXX";
        m_fd = ::mkstemp(name);
        // mkstemp replaces the X characters in place, so the name is final only after that call.
        m_path = name;
        // The old descriptor has to be saved before dup2 replaces it, or it could not be restored.
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_fd, STDERR_FILENO);
    }
    ~StderrCapture() {
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        ::close(m_fd);
        ::unlink(m_path.c_str());
    }
    // Opens the file anew by its path, so reading does not move the offset at which log lines are
    // written.
    std::string text() const { return readText(m_path); }

private:
    int m_fd = -1;
    int m_saved = -1;
    std::string m_path;
};

// A private App Group root, bundle information and home folder for every test.
class PemmetTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/pemmet-test-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        // The steps below build their paths from m_root, so it has to be set first.
        m_root = name;
        fs::create_directories(m_root / "home");
        fs::create_directories(m_root / "ini");
        writePemmetInfo("ini/");
        ::setenv("LUMBRA_APP_GROUPS_ROOT", (m_root / "groups").c_str(), 1);
        ::setenv("LUMBRA_INFO_PLIST", LUMBRA_TEST_FIXTURES "/Lumbra.Info.plist", 1);
        ::setenv("PEMMET_INFO_PLIST", (m_root / "Pemmet.Info.plist").c_str(), 1);
        ::setenv("HOME", (m_root / "home").c_str(), 1);
        ::unsetenv("LUMBRA_DIALOG_SCRIPT");
    }

    void TearDown() override {
        std::error_code ec;
        // A test may take rights away from the folder, which would stop the removal. Errors go to
        // ec, so cleaning up does not throw.
        fs::permissions(m_root, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(m_root, ec);
    }

    // The escape entry climbs out of its folder, which gives tests a file name that has to be
    // judged.
    void writePemmetInfo(const std::string& iniFolder) {
        writeText(m_root / "Pemmet.Info.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<plist version=\"1.0\">\n<dict>\n"
                  "\t<key>iniFileFolder</key>\n\t<string>" +
                      iniFolder +
                      "</string>\n"
                      "\t<key>filedata</key>\n\t<dict>\n"
                      "\t\t<key>writeData</key>\n\t\t<string>writeData.txt</string>\n"
                      "\t\t<key>escape</key>\n\t\t<string>../escape.txt</string>\n"
                      "\t</dict>\n</dict>\n</plist>\n");
    }

    fs::path container() const { return m_root / "groups" / "group.jp.vell.Lumbra"; }
    fs::path dataFile(const std::string& uid) const { return container() / uid / "data.plist"; }

    nlohmann::json readDataFile(const std::string& uid) const {
        auto value = CLPlistFile::read(dataFile(uid).string(), nullptr);
        // A file that cannot be read becomes a JSON null, so a comparison fails instead of
        // throwing.
        return value ? *value : nlohmann::json();
    }

    fs::path m_root;
};

}  // namespace pemmet_test

#endif
