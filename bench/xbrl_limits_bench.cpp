// Peak memory and time of the financial-statement check on statements made to hurt it, against
// their targets. The inputs are written once per run into a temporary folder.
//
//   XbrlLimits/DeepLayers      a 160 KB statement whose layer numbers climb one per line to
//                              4,990, checked as a single file (target: under 50 MB, 0.2 s)
//   XbrlLimits/Commas20MB      a folder holding a 20 MB statement of nothing but commas
//                              (target: peak under 8 times the folder's bytes)
//   XbrlLimits/Lines20MB       a folder holding a 20 MB statement of short rows, far past the
//                              5,000-line limit (the same target)
//
// Peak memory is measured once per case in a child process (the high-water mark of its resident
// memory from just before the check to its end) and printed beside the target; the time is the
// benchmark's own.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xercesc/util/PlatformUtils.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "CLCMacOSNative.h"
#include "CLCUtility.h"
#include "CLICsvConvXML.h"
#include "Xbrl/CLCProcFacade.h"

namespace {

namespace fs = std::filesystem;

constexpr double kMiB = 1024.0 * 1024.0;

// A balance sheet whose items climb one layer per line from 2 to `deepest`.
std::string DeepStatement(int deepest) {
    std::string text =
        "A,BS,,,\r\nB,株式会社ベンチ,,,\r\nC1,2024-04-01,,,\r\nC2,2025-03-31,,,\r\n"
        "貸借対照表,,,,\r\n";
    for (int layer = 2; layer <= deepest; ++layer) {
        text += "科目" + std::to_string(layer) + ",,T," + std::to_string(layer) + ",10A000010-" +
                std::to_string(layer) + "\r\n";
    }
    return *CLCMacOSNative::encodeSJIS(text);
}

class Inputs {
public:
    Inputs() {
        std::string pattern = (fs::temp_directory_path() / "xbrl-limits-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        fs::create_directories(root_ + "/deep");
        fs::create_directories(root_ + "/commas");
        fs::create_directories(root_ + "/lines");
        deep_ = root_ + "/deep/HOT010_3.0_BS.csv";
        std::ofstream(deep_, std::ios::binary) << DeepStatement(4990);
        const size_t bytes = 20u << 20;
        std::ofstream(root_ + "/commas/HOT010_3.0_BS.csv", std::ios::binary)
            << std::string(bytes, ',');
        std::string rows;
        while (rows.size() < bytes) {
            rows += "a,1,1,2,X\r\n";
        }
        std::ofstream(root_ + "/lines/HOT010_3.0_BS.csv", std::ios::binary) << rows;
    }
    ~Inputs() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const std::string& deep() const { return deep_; }
    std::string folder(const char* name) const { return root_ + "/" + name; }

private:
    std::string root_;
    std::string deep_;
};

const Inputs& Data() {
    static const Inputs inputs;
    return inputs;
}

uint64_t FolderBytes(const std::string& folder) {
    uint64_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        bytes += entry.file_size();
    }
    return bytes;
}

// A field of /proc/self/status in KiB.
long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stol(line.substr(std::string(field).size()));
        }
    }
    return -1;
}

// Bytes the work adds to the resident memory at its peak, measured in a child process.
double PeakBytes(const std::function<void()>& work) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        std::ofstream("/proc/self/clear_refs") << "5";  // high-water mark back to the present
        const long before = StatusKiB("VmRSS:");
        work();
        const long peak = StatusKiB("VmHWM:");
        const double added = (peak - before) * 1024.0;
        (void)!write(pipeFds[1], &added, sizeof added);
        _exit(0);
    }
    close(pipeFds[1]);
    double added = -1;
    (void)!read(pipeFds[0], &added, sizeof added);
    close(pipeFds[0]);
    waitpid(child, nullptr, 0);
    return added;
}

void CheckSingleFile(const std::string& path) {
    xercesc::XMLPlatformUtils::Initialize();
    CLCUtility::ClearErrorInfo();
    CLCProcFacade::ResultList results;
    CLCProcFacade::CsvCheck2(path, "", "3.0", results);
    xercesc::XMLPlatformUtils::Terminate();
}

void DeepLayers(benchmark::State& state) {
    const std::string& path = Data().deep();
    const double peak = PeakBytes([&] { CheckSingleFile(path); });
    for (auto _ : state) {
        CheckSingleFile(path);
    }
    state.counters["file_KB"] = static_cast<double>(fs::file_size(path)) / 1024.0;
    state.counters["peak_MB"] = peak / kMiB;
    state.counters["target_MB"] = 50;
    std::printf("DeepLayers: peak %.1f MB (target under 50 MB)\n", peak / kMiB);
}

void FolderCheck(benchmark::State& state, const char* name) {
    const std::string folder = Data().folder(name);
    const double bytes = static_cast<double>(FolderBytes(folder));
    CLICsvConvXML library;
    const double peak = PeakBytes([&] { library.CsvCheckToXbrl2(folder.c_str(), "3.0"); });
    for (auto _ : state) {
        auto record = library.CsvCheckToXbrl2(folder.c_str(), "3.0");
        if (record->Result != "S_OK") {
            state.SkipWithError("the folder check failed as a whole");
            break;
        }
    }
    state.counters["files_MB"] = bytes / kMiB;
    state.counters["peak_MB"] = peak / kMiB;
    state.counters["peak_per_byte"] = peak / bytes;
    state.counters["target_per_byte"] = 8;
    std::printf("%s: peak %.1f MB for %.1f MB of files, %.2f per byte (target under 8)\n", name,
                peak / kMiB, bytes / kMiB, peak / bytes);
}

void Commas20MB(benchmark::State& state) {
    FolderCheck(state, "commas");
}

void Lines20MB(benchmark::State& state) {
    FolderCheck(state, "lines");
}

BENCHMARK(DeepLayers)->Name("XbrlLimits/DeepLayers")->Unit(benchmark::kMillisecond);
BENCHMARK(Commas20MB)->Name("XbrlLimits/Commas20MB")->Unit(benchmark::kMillisecond);
BENCHMARK(Lines20MB)->Name("XbrlLimits/Lines20MB")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
