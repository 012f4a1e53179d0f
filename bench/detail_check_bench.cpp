// The second breakdown-statement check on a large file, against ICU decoding the same bytes
// alone. Generates HOI020_4.0.csv with 100,000 records (about 10 MB of Windows-31J text) in a
// temporary folder and reports, beside the times:
//   ratio_to_decode  - time of one check / time of decoding the file once (target: under 4)
//   peak_over_file   - growth of the resident set during one check / file size (target: under 8)
#include <benchmark/benchmark.h>

#include <unicode/ucnv.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <quarvel/CLICsvConvXML.h>

namespace {

namespace fs = std::filesystem;
constexpr int kRecords = 100000;

// Windows-31J bytes of one text.
std::string ToSjis(const std::string& utf8) {
    UErrorCode status = U_ZERO_ERROR;
    std::string out(utf8.size() * 2 + 16, '\0');
    const int32_t length =
        ucnv_convert("windows-31j", "UTF-8", out.data(), static_cast<int32_t>(out.size()),
                     utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    out.resize(U_SUCCESS(status) ? length : 0);
    return out;
}

// A conforming HOI020 4.0 statement: detail rows with drawers, dates, banks and amounts.
std::string MakeStatement() {
    const std::vector<std::string> drawers = {"株式会社北斗商事", "有限会社南風物産",
                                              "東西工業株式会社", "合同会社みらい設計"};
    const std::vector<std::string> banks = {"三井住友銀行", "みずほ銀行", "横浜銀行",
                                            "三菱ＵＦＪ銀行"};
    std::string text;
    long long total = 0;
    for (int i = 0; i < kRecords; ++i) {
        const long long amount = 100000 + (i % 977) * 1000;
        total += amount;
        const int month = 1 + i % 12;
        const int day = 1 + i % 28;
        char dates[64];
        std::snprintf(dates, sizeof dates, "5,05,%02d,%02d,5,06,%02d,%02d", month, day, month, day);
        text += "2,0,,," + drawers[i % drawers.size()] + "," + dates + "," +
                banks[i % banks.size()] + ",本店営業部," + std::to_string(amount) +
                ",,取引先からの受取手形\r\n";
    }
    text += "2,1,,,,,,,,,,,,,," + std::to_string(total % 1000000000000000LL) + ",,合計\r\n";
    return ToSjis(text);
}

struct Statement {
    fs::path folder;
    std::string path;
    std::string bytes;

    Statement() {
        std::string pattern = (fs::temp_directory_path() / "quarvel-bench-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        path = (folder / "HOI020_4.0.csv").string();
        bytes = MakeStatement();
        std::ofstream(path, std::ios::binary) << bytes;
    }
    ~Statement() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

const Statement& TheStatement() {
    static const Statement statement;
    return statement;
}

double DecodeSeconds(const std::string& bytes) {
    std::string out(bytes.size() * 2, '\0');
    UErrorCode status = U_ZERO_ERROR;
    const auto start = std::chrono::steady_clock::now();
    const int32_t length =
        ucnv_convert("UTF-8", "windows-31j", out.data(), static_cast<int32_t>(out.size()),
                     bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(length);
    return std::chrono::duration<double>(end - start).count();
}

long StatusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::atol(line.c_str() + std::string(field).size());
        }
    }
    return -1;
}

void ResetPeakResidentSet() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_DecodeWindows31J(benchmark::State& state) {
    const Statement& statement = TheStatement();
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodeSeconds(statement.bytes));
    }
    state.SetBytesProcessed(state.iterations() * statement.bytes.size());
}
BENCHMARK(BM_DecodeWindows31J)->Unit(benchmark::kMillisecond);

void BM_CsvCheckToDetailAccountTitle2(benchmark::State& state) {
    const Statement& statement = TheStatement();
    setenv("QUARVEL_BUNDLE_PATH", QUARVEL_BUILD_BUNDLE, 0);
    CLICsvConvXML library;

    // One check outside the timing, for the memory figure and the result.
    ResetPeakResidentSet();
    const long before = StatusKilobytes("VmRSS:");
    auto record = library.CsvCheckToDetailAccountTitle2(statement.path.c_str(), "4.0");
    const long peak = StatusKilobytes("VmHWM:");
    if (!record || record->Conformity != 1) {
        state.SkipWithError(("check failed: " + (record ? record->DetailErrorInfo : "")).c_str());
        return;
    }

    // Each check is timed right after a decode of the same bytes, so that the drift of a shared
    // machine touches both alike; the fastest of each is compared.
    double decode = 1e9;
    double fastest = 1e9;
    for (auto _ : state) {
        decode = std::min(decode, DecodeSeconds(statement.bytes));
        const auto start = std::chrono::steady_clock::now();
        auto result = library.CsvCheckToDetailAccountTitle2(statement.path.c_str(), "4.0");
        fastest = std::min(
            fastest,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * statement.bytes.size());
    state.counters["file_MB"] = statement.bytes.size() / 1e6;
    state.counters["decode_ms"] = decode * 1e3;
    state.counters["check_ms"] = fastest * 1e3;
    state.counters["ratio_to_decode"] = fastest / decode;
    state.counters["peak_over_file"] =
        (peak - before) * 1024.0 / static_cast<double>(statement.bytes.size());
}
BENCHMARK(BM_CsvCheckToDetailAccountTitle2)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
