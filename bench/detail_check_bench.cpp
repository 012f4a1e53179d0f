// The second breakdown-statement check on large files, against decoding the same bytes alone.
// Generates HOI020_4.0.csv statements of 100,000, 250,000 and 1,000,000 records (about 10, 25 and
// 100 MB of Windows-31J text) in a temporary folder and reports, beside the times:
//   ratio_to_iconv   - time of one check / time of reading and decoding the file with glibc's
//                      iconv into a new buffer (the floor; target at 25 MB and above: at most 3)
//   ratio_to_decode  - time of one check / time of ICU decoding the bytes alone
//   peak_over_file   - growth of the resident set during one check / file size (target: at
//                      most 1.5)
// Filter one size with --benchmark_filter=Check/250000.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <iconv.h>
#include <unicode/ucnv.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <quarvel/CLICsvConvXML.h>

namespace {

namespace fs = std::filesystem;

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
std::string MakeStatement(int records) {
    const std::vector<std::string> drawers = {"株式会社北斗商事", "有限会社南風物産",
                                              "東西工業株式会社", "合同会社みらい設計"};
    const std::vector<std::string> banks = {"三井住友銀行", "みずほ銀行", "横浜銀行",
                                            "三菱ＵＦＪ銀行"};
    std::string text;
    long long total = 0;
    for (int i = 0; i < records; ++i) {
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

    explicit Statement(int records) {
        std::string pattern = (fs::temp_directory_path() / "quarvel-bench-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        path = (folder / "HOI020_4.0.csv").string();
        bytes = MakeStatement(records);
        std::ofstream(path, std::ios::binary) << bytes;
    }
    ~Statement() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

const Statement& TheStatement(int records) {
    static std::map<int, std::unique_ptr<Statement>> statements;
    auto& statement = statements[records];
    if (!statement) {
        statements.clear();  // one file at a time
        statements[records] = std::make_unique<Statement>(records);
        return *statements[records];
    }
    return *statement;
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ICU decoding the bytes in memory into a buffer written before.
double DecodeSeconds(const std::string& bytes) {
    std::string out(bytes.size() * 2, '\0');
    UErrorCode status = U_ZERO_ERROR;
    const auto start = std::chrono::steady_clock::now();
    const int32_t length =
        ucnv_convert("UTF-8", "windows-31j", out.data(), static_cast<int32_t>(out.size()),
                     bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    const double seconds = Since(start);
    benchmark::DoNotOptimize(length);
    return seconds;
}

// The floor: reading the file and decoding it with glibc's iconv into a new buffer, as a check
// that keeps the text must at least do.
double IconvSeconds(const std::string& path, std::size_t size) {
    const auto start = std::chrono::steady_clock::now();
    const auto bytes = std::make_unique_for_overwrite<char[]>(size);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::size_t read = 0;
    while (fd >= 0 && read < size) {
        const ssize_t n = ::read(fd, bytes.get() + read, size - read);
        if (n <= 0) {
            break;
        }
        read += static_cast<std::size_t>(n);
    }
    if (fd >= 0) {
        ::close(fd);
    }
    const std::size_t room = size * 3 / 2 + 64;
    const auto out = std::make_unique_for_overwrite<char[]>(room);
    const iconv_t converter = ::iconv_open("UTF-8", "CP932");
    char* in = bytes.get();
    std::size_t inLeft = read;
    char* outPos = out.get();
    std::size_t outLeft = room;
    ::iconv(converter, &in, &inLeft, &outPos, &outLeft);
    ::iconv_close(converter);
    const double seconds = Since(start);
    benchmark::DoNotOptimize(outPos);
    return seconds;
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

void BM_Check(benchmark::State& state) {
    const Statement& statement = TheStatement(static_cast<int>(state.range(0)));
    setenv("QUARVEL_BUNDLE_PATH", QUARVEL_BUILD_BUNDLE, 0);
    CLICsvConvXML library;
    // What a process sets up once (character tables, the XML library) is not the check's: a
    // small file first.
    static const Statement warmUp(100);
    library.CsvCheckToDetailAccountTitle2(warmUp.path.c_str(), "4.0");

    // One check outside the timing, for the memory figure and the result.
    ResetPeakResidentSet();
    const long before = StatusKilobytes("VmRSS:");
    auto record = library.CsvCheckToDetailAccountTitle2(statement.path.c_str(), "4.0");
    const long peak = StatusKilobytes("VmHWM:");
    if (!record || record->Conformity != 1) {
        state.SkipWithError(("check failed: " + (record ? record->DetailErrorInfo : "")).c_str());
        return;
    }

    // Each check is timed right after the floor and a decode of the same bytes, so that the
    // drift of a shared machine touches all alike; the fastest of each is compared.
    double iconv = 1e9;
    double decode = 1e9;
    double fastest = 1e9;
    for (auto _ : state) {
        iconv = std::min(iconv, IconvSeconds(statement.path, statement.bytes.size()));
        decode = std::min(decode, DecodeSeconds(statement.bytes));
        const auto start = std::chrono::steady_clock::now();
        auto result = library.CsvCheckToDetailAccountTitle2(statement.path.c_str(), "4.0");
        fastest = std::min(fastest, Since(start));
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * statement.bytes.size());
    state.counters["file_MB"] = statement.bytes.size() / 1e6;
    state.counters["iconv_ms"] = iconv * 1e3;
    state.counters["decode_ms"] = decode * 1e3;
    state.counters["check_ms"] = fastest * 1e3;
    state.counters["ratio_to_iconv"] = fastest / iconv;
    state.counters["ratio_to_decode"] = fastest / decode;
    state.counters["peak_over_file"] =
        (peak - before) * 1024.0 / static_cast<double>(statement.bytes.size());
}
BENCHMARK(BM_Check)
    ->Name("Check")
    ->Arg(100000)
    ->Arg(250000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

}  // namespace

BENCHMARK_MAIN();
