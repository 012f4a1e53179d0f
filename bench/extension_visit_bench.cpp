// A page visit through the real native host and the real host program, as the browser drives
// it: start, folder choice, a breakdown-statement check, a CSV write, a financial-statement
// folder choice and check, end. Runs the visit a number of times (20 unless given) in a
// temporary shared container with scripted dialogs and prints, per request, the median and the
// 95th percentile of the time from the frame written to the reply read.
//
//   build/bin/lumbra_extension_visit_bench [visits]
//
// The folder choice is answered "ask again" until the host stored its answer; the page script
// then asks again after its retry delay, read from the shipped content script, so the row
// "folder choice (page)" is what the page waits for a folder.
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <regex>
#include <vector>

#include "ExtensionHarness.h"

namespace {

using namespace harness;

bool keepFolder() {
    const char* keep = std::getenv("LUMBRA_BENCH_KEEP");
    return keep != nullptr && *keep != '\0';
}
using Clock = std::chrono::steady_clock;

constexpr int kAnswerTimeoutMs = 60000;
constexpr int kFolderRetriesAtMost = 600;

const std::string kBinaryDir = LUMBRA_BINARY_DIR;
const std::string kSourceDir = LUMBRA_SOURCE_DIR;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The page script's pause before it asks again for a folder.
int pageRetryDelayMs() {
    const std::string script = readText(kSourceDir + "/LumbraExtension/webextension/content.js");
    std::smatch match;
    if (std::regex_search(script, match, std::regex("RETRY_DELAY_MS = (\\d+)")))
        return std::stoi(match[1]);
    return 0;
}

// Nearest-rank percentile of sorted samples.
double percentile(const std::vector<double>& sorted, double share) {
    if (sorted.empty())
        return 0;
    size_t rank = static_cast<size_t>(share * static_cast<double>(sorted.size()) + 0.999999);
    rank = std::clamp<size_t>(rank, 1, sorted.size());
    return sorted[rank - 1];
}

class VisitWorld {
public:
    VisitWorld() {
        std::string pattern = (fs::temp_directory_path() / "lumbra-visit-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no temporary folder");
        root = pattern;
        for (const char* dir : {"app-groups", "run", "ini", "detail", "xbrl", "out", "home"})
            fs::create_directories(root / dir);
        fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
        writeText(root / "ini/Lumbra.ini", "Version=4.0.2\n");
        if (keepFolder())
            writeText(root / "ini/DebugOutput.ini", "");
        fs::copy_file(fs::path(kSourceDir) / "samples/detail/HOI010_4.0.csv",
                      root / "detail/HOI010_4.0.csv");
        for (const auto& entry :
             fs::directory_iterator(fs::path(kSourceDir) / "samples/xbrl/complete"))
            fs::copy_file(entry.path(), root / "xbrl" / entry.path().filename());
        const std::string pemmetInfo =
            std::regex_replace(readText(kBinaryDir + "/share/lumbra/Pemmet.Info.plist"),
                               std::regex("(<key>iniFileFolder</key>\\s*<string>)[^<]*(</string>)"),
                               "$1" + (root / "ini").string() + "/$2");
        writeText(root / "Pemmet.Info.plist", pemmetInfo);
        // Each visit starts a new host, which takes the answers from the top again.
        writeText(root / "dialogs.txt", "folder " + (root / "detail").string() + "\nsave " +
                                            (root / "out/written.csv").string() + "\nfolder " +
                                            (root / "xbrl").string() + "\n");
    }

    ~VisitWorld() {
        run({kBinaryDir + "/bin/lumbra", "Lumbra://CsvConvEndProcess?uid=benchNoSuchVisit"},
            environment(), 15000);
        // LUMBRA_BENCH_KEEP keeps the folder, with the logs of both programs, for a look.
        if (keepFolder()) {
            std::cerr << "kept " << root << "\n";
            return;
        }
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    std::vector<std::string> environment() const {
        return environmentWith({{"LUMBRA_APP_GROUPS_ROOT", (root / "app-groups").string()},
                                {"XDG_RUNTIME_DIR", (root / "run").string()},
                                {"PEMMET_INFO_PLIST", (root / "Pemmet.Info.plist").string()},
                                {"HOME", (root / "home").string()},
                                {"LUMBRA_DIALOG_SCRIPT", (root / "dialogs.txt").string()},
                                {"LUMBRA_INFO_PLIST", ""},
                                {"DISPLAY", ""},
                                {"WAYLAND_DISPLAY", ""}});
    }

    fs::path root;
};

class VisitBench {
public:
    VisitBench(ExtensionProcess& extension, int retryDelayMs)
        : m_extension(extension), m_nRetryDelayMs(retryDelayMs) {}

    // One request: its reply, timed under the given row.
    Json request(const std::string& row, const std::string& name, const Json& userInfo) {
        const auto start = Clock::now();
        if (!m_extension.send(name, userInfo))
            throw std::runtime_error("the native host no longer reads: " + name);
        const auto answer = m_extension.read(kAnswerTimeoutMs);
        m_samples[row].push_back(millisecondsSince(start));
        if (!answer)
            throw std::runtime_error("no answer to " + name);
        return *answer;
    }

    // The folder request and the page's repeated asking, until the host's answer.
    Json chooseFolder(const std::string& name, const std::string& uid) {
        const auto start = Clock::now();
        Json answer = request(name, name, {{"uid", uid}});
        for (int attempt = 0; answer["name"] == "RecvGetFolderPathRetry"; ++attempt) {
            if (attempt == kFolderRetriesAtMost)
                throw std::runtime_error("no folder answer");
            std::this_thread::sleep_for(std::chrono::milliseconds(m_nRetryDelayMs));
            answer = request("GetFolderPathRetry", "GetFolderPathRetry", answer["userInfo"]);
        }
        m_samples["folder choice (page)"].push_back(millisecondsSince(start));
        expectResult(answer, "Recv" + name);
        return answer;
    }

    void visit(const std::string& uid, const fs::path& root) {
        const Json started = request("CsvConvStartProcess", "CsvConvStartProcess",
                                     {{"uid", uid}, {"iniFile", "Lumbra.ini"}});
        if (started["userInfo"].value("versionNo", "") != "4.0.2")
            throw std::runtime_error("start failed: " + started.dump());
        chooseFolder("GetFolderPath", uid);
        expectResult(request("CsvCheckToDetailAccountTitle2", "CsvCheckToDetailAccountTitle2",
                             {{"uid", uid},
                              {"filePath", (root / "detail/HOI010_4.0.csv").string()},
                              {"styleVersion", "4.0"}}),
                     "RecvCsvCheckToDetailAccountTitle2");
        expectResult(
            request(
                "CsvWrite", "CsvWrite",
                {{"uid", uid}, {"defaultFileName", "written.csv"}, {"writeData", "1,現金,100"}}),
            "RecvCsvWrite");
        const Json folder = chooseFolder("GetFolderPath2", uid);
        expectResult(request("CsvCheckToXbrl2", "CsvCheckToXbrl2",
                             {{"uid", uid},
                              {"folderPath", folder["userInfo"]["folderPath"]},
                              {"styleVersion", "3.0"}}),
                     "RecvCsvCheckToXbrl2");
        // The end has no reply: a message answered at once without any work follows it, and
        // its reply comes when the end is done.
        const auto start = Clock::now();
        if (!m_extension.send("CsvConvEndProcess", {{"uid", uid}}))
            throw std::runtime_error("the native host no longer reads: end");
        request("end probe", "CsvWrite", {{"uid", "probe/not-an-id"}});
        m_samples["CsvConvEndProcess"].push_back(millisecondsSince(start));
    }

    void print(int visits) const {
        std::printf("%d visits, page retry delay %d ms\n", visits, m_nRetryDelayMs);
        std::printf("%-32s %6s %10s %10s %10s\n", "request", "count", "median ms", "p95 ms",
                    "max ms");
        for (const char* row :
             {"CsvConvStartProcess", "GetFolderPath", "GetFolderPathRetry", "GetFolderPath2",
              "folder choice (page)", "CsvCheckToDetailAccountTitle2", "CsvWrite",
              "CsvCheckToXbrl2", "CsvConvEndProcess"}) {
            auto it = m_samples.find(row);
            if (it == m_samples.end())
                continue;
            std::vector<double> sorted = it->second;
            std::sort(sorted.begin(), sorted.end());
            std::printf("%-32s %6zu %10.1f %10.1f %10.1f\n", row, sorted.size(),
                        percentile(sorted, 0.5), percentile(sorted, 0.95), sorted.back());
        }
    }

private:
    static void expectResult(const Json& answer, const std::string& name) {
        if (answer.value("name", "") != name || !answer["userInfo"].contains("result") ||
            answer["userInfo"]["result"] == "E_FAIL")
            throw std::runtime_error("unexpected answer: " + answer.dump());
    }

    ExtensionProcess& m_extension;
    int m_nRetryDelayMs;
    std::map<std::string, std::vector<double>> m_samples;
};

}  // namespace

int main(int argc, char** argv) {
    const int visits = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    try {
        VisitWorld world;
        ExtensionProcess extension(kBinaryDir + "/bin/lumbra-extension", world.environment(),
                                   world.root / "extension.log");
        if (!extension.started())
            throw std::runtime_error("lumbra-extension did not start");
        VisitBench bench(extension, pageRetryDelayMs());
        for (int visit = 0; visit < visits; ++visit)
            bench.visit("bench-visit-" + std::to_string(visit), world.root);
        bench.print(visits);
        extension.finish(5000);
    } catch (const std::exception& e) {
        std::cerr << "lumbra_extension_visit_bench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
