// Speed of the financial-statement check against the floor set by reading and decoding the same
// Windows-31J files. Seven statement files, 5000 lines in all, written once per run into a
// temporary folder; every line is a valid row, so every check runs on every line.
//
//   XbrlCheck/ReadAndDecode   read and decode the seven files (the floor)
//   XbrlCheck/SevenFiles      the whole check of each of the seven files (one of each kind)
//   XbrlCheck/Folder          the whole check of a folder through the public interface, one
//                             library object per call as quarvel-check makes it; a folder admits
//                             one of SS, SE and SR, so it holds the five kinds BS, PL, SC, SS and
//                             NT (5000 lines in all)
//
// SevenFiles and Folder time each check right after reading and decoding the same files, so that
// the drift of a shared machine touches both alike, and print the fastest of each and their
// ratio (ratio_to_floor; target: at most 5).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <xercesc/util/PlatformUtils.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CLCMacOSNative.h"
#include "CLCUtility.h"
#include "CLICsvConvXML.h"
#include "Xbrl/CLCProcFacade.h"

namespace {

namespace fs = std::filesystem;

struct Kind {
    const char* id;
    const char* title;
    std::vector<const char*> headings;  // code list headings from layer 2 down
    const char* typeCode;               // of the items under the deepest heading
};

const Kind kKinds[] = {
    {"BS", "貸借対照表", {"10A000010", "10A100010"}, "1"},
    {"PL", "損益計算書", {"10D000010", "10D100020"}, "1"},
    {"SC", "製造原価報告書", {"SC0100"}, "1"},
    {"SS", "株主資本等変動計算書", {"SS0100", "SS0200"}, "1"},
    {"SE", "社員資本等変動計算書", {"SE0100", "SE0200"}, "1"},
    {"SR", "損益金の処分表", {"SR0100"}, "1"},
    {"NT", "個別注記表", {"NT0200"}, "2"},
};

// A statement of `lines` rows: header, title, the headings, then company subjects of the
// deepest heading's section, each once.
std::string Statement(const Kind& kind, size_t lines) {
    std::string text = std::string("A,") + kind.id + ",,,\r\nB,株式会社ベンチ,,,\r\n" +
                       "C1,2024-04-01,,,\r\nC2,2025-03-31,,,\r\n" + kind.title + ",,,,\r\n";
    int layer = 2;
    for (const char* heading : kind.headings) {
        text += std::string("見出し,,T,") + std::to_string(layer++) + "," + heading + "\r\n";
    }
    const std::string section = kind.headings.back();
    for (size_t i = 5 + kind.headings.size(); i < lines; ++i) {
        const std::string value =
            std::string(kind.typeCode) == "1" ? std::to_string(i * 1000) : "注記の内容";
        text += "科目" + std::to_string(i) + "," + value + "," + kind.typeCode + "," +
                std::to_string(layer) + "," + section + "-" + std::to_string(i) + "\r\n";
    }
    return *CLCMacOSNative::encodeSJIS(text);
}

class Folders {
public:
    Folders() {
        std::string pattern = (fs::temp_directory_path() / "xbrl-bench-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        fs::create_directories(root_ + "/seven");
        fs::create_directories(root_ + "/folder");
        const size_t perFile[] = {715, 715, 714, 714, 714, 714, 714};  // 5000 in all
        for (size_t k = 0; k < 7; ++k) {
            const std::string path = root_ + "/seven/HOT010_3.0_" + kKinds[k].id + ".csv";
            std::ofstream(path, std::ios::binary) << Statement(kKinds[k], perFile[k]);
            seven_.push_back(path);
        }
        for (const size_t k : {0u, 1u, 2u, 3u, 6u}) {
            std::ofstream(root_ + "/folder/HOT010_3.0_" + kKinds[k].id + ".csv", std::ios::binary)
                << Statement(kKinds[k], 1000);
        }
    }
    ~Folders() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const std::vector<std::string>& seven() const { return seven_; }
    std::string folder() const { return root_ + "/folder"; }
    std::vector<std::string> folderFiles() const {
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(folder())) {
            files.push_back(entry.path().string());
        }
        return files;
    }

private:
    std::string root_;
    std::vector<std::string> seven_;
};

const Folders& Data() {
    static const Folders folders;
    return folders;
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds to read and decode the files once: the floor of checking them.
double FloorSeconds(const std::vector<std::string>& paths) {
    const auto start = std::chrono::steady_clock::now();
    size_t bytes = 0;
    for (const auto& path : paths) {
        bytes += CLCMacOSNative::readSJISFile(path).size();
    }
    benchmark::DoNotOptimize(bytes);
    return Seconds(start);
}

void ReportRatio(benchmark::State& state, double floor, double check) {
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["check_ms"] = check * 1e3;
    state.counters["ratio_to_floor"] = check / floor;
}

void ReadAndDecode(benchmark::State& state) {
    for (auto _ : state) {
        size_t bytes = 0;
        for (const auto& path : Data().seven()) {
            bytes += CLCMacOSNative::readSJISFile(path).size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}

void SevenFiles(benchmark::State& state) {
    // As in a library call, the XML platform is up for the whole check.
    xercesc::XMLPlatformUtils::Initialize();
    double floor = 1e9;
    double fastest = 1e9;
    for (auto _ : state) {
        floor = std::min(floor, FloorSeconds(Data().seven()));
        const auto start = std::chrono::steady_clock::now();
        size_t complete = 0;
        for (const auto& path : Data().seven()) {
            CLCUtility::ClearErrorInfo();
            CLCProcFacade::ResultList results;
            CLCProcFacade::CsvCheck2(path, "", "3.0", results);
            complete += results.size() == 1 && results[0].nCheckResult == 0;
        }
        fastest = std::min(fastest, Seconds(start));
        if (complete != 7) {
            state.SkipWithError("a benchmark file did not come out complete");
            break;
        }
    }
    ReportRatio(state, floor, fastest);
    xercesc::XMLPlatformUtils::Terminate();
}

void Folder(benchmark::State& state) {
    const std::vector<std::string> files = Data().folderFiles();
    double floor = 1e9;
    double fastest = 1e9;
    for (auto _ : state) {
        floor = std::min(floor, FloorSeconds(files));
        const auto start = std::chrono::steady_clock::now();
        CLICsvConvXML library;
        auto record = library.CsvCheckToXbrl2(Data().folder().c_str(), "3.0");
        fastest = std::min(fastest, Seconds(start));
        if (record->CheckResultArray != std::vector<std::string>(5, "0")) {
            state.SkipWithError("a benchmark file did not come out complete");
            break;
        }
    }
    ReportRatio(state, floor, fastest);
}

BENCHMARK(ReadAndDecode)->Name("XbrlCheck/ReadAndDecode")->Unit(benchmark::kMillisecond);
BENCHMARK(SevenFiles)->Name("XbrlCheck/SevenFiles")->Unit(benchmark::kMillisecond);
BENCHMARK(Folder)->Name("XbrlCheck/Folder")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
