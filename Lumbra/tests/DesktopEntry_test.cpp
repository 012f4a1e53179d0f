// The desktop entry and the script that make lumbra the handler of Lumbra:// URLs.
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const fs::path kDesktopFile =
    fs::path(LUMBRA_BINARY_DIR) / "share/applications/jp.vell.Lumbra.desktop";
const fs::path kRegisterScript =
    fs::path(LUMBRA_BINARY_DIR) / "share/lumbra/register-url-scheme.sh";

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string run(const std::string& command) {
    std::string output;
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
    std::array<char, 256> buffer{};
    while (pipe && fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr) {
        output += buffer.data();
    }
    return output;
}

TEST(DesktopEntryTest, EntryHandsTheUrlToLumbra) {
    const std::string entry = readText(kDesktopFile);
    EXPECT_NE(entry.find("\nExec=" + std::string(LUMBRA_BINARY_DIR) + "/bin/lumbra %u\n"),
              std::string::npos)
        << entry;
    EXPECT_NE(entry.find("\nMimeType=x-scheme-handler/lumbra;\n"), std::string::npos) << entry;
}

TEST(DesktopEntryTest, ScriptRegistersTheSchemeForTheUser) {
    if (run("command -v xdg-mime").empty()) {
        GTEST_SKIP() << "xdg-mime is not installed";
    }
    char pattern[] = "/tmp/lumbra-desktop-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    const std::string env = "env HOME=" + root.string() + " XDG_DATA_HOME=" + root.string() +
                            "/data XDG_CONFIG_HOME=" + root.string() +
                            "/config XDG_DATA_DIRS=" + root.string() + "/data ";

    EXPECT_EQ(system((env + "sh " + kRegisterScript.string() + " " + kDesktopFile.string() +
                      " >/dev/null 2>&1")
                         .c_str()),
              0);
    EXPECT_TRUE(fs::exists(root / "data/applications/jp.vell.Lumbra.desktop"));
    EXPECT_EQ(run(env + "xdg-mime query default x-scheme-handler/lumbra 2>/dev/null"),
              "jp.vell.Lumbra.desktop\n");
    fs::remove_all(root);
}

}  // namespace
