// The programs and libraries of the build tree find their libraries only where they are meant
// to: an empty element of RUNPATH (or RPATH) would make the loader search the current folder.
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

std::string run(const std::string& command) {
    std::string output;
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
    std::array<char, 256> buffer{};
    while (pipe && fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr) {
        output += buffer.data();
    }
    return output;
}

// The search paths of every RUNPATH and RPATH entry, as `readelf -d` prints them.
std::vector<std::string> searchPaths(const fs::path& file) {
    const std::string dynamic = run("readelf -d '" + file.string() + "' 2>/dev/null");
    static const std::regex entry(R"(\((?:RUNPATH|RPATH)\)\s+Library r(?:un)?path: \[([^\]]*)\])");
    std::vector<std::string> paths;
    for (std::sregex_iterator it(dynamic.begin(), dynamic.end(), entry), end; it != end; ++it) {
        paths.push_back((*it)[1]);
    }
    return paths;
}

bool hasEmptyElement(const std::string& list) {
    return list.empty() || list.front() == ':' || list.back() == ':' ||
           list.find("::") != std::string::npos;
}

TEST(RunPath, NoEmptySearchPathInTheBuildTree) {
    if (run("command -v readelf").empty()) {
        GTEST_SKIP() << "readelf is not installed";
    }
    const fs::path build(LUMBRA_BINARY_DIR);
    const std::vector<fs::path> files = {
        build / "bin/lumbra",           build / "lib/libPemmet.so",
        build / "lib/libQuarvel.so",    build / "lib/libOssmer.so",
        build / "bin/lumbra-extension", build / "tests/lumbra_host_tests"};
    int looked = 0;
    for (const auto& file : files) {
        if (!fs::exists(file)) {
            continue;
        }
        ++looked;
        for (const auto& paths : searchPaths(file)) {
            EXPECT_FALSE(hasEmptyElement(paths)) << file << ": [" << paths << "]";
        }
    }
    EXPECT_GT(looked, 0);
}

}  // namespace
