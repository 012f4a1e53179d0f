// Checking a folder of many small files by their names (quarvel-check PATH), whole process, with
// one worker and with two, against one detail check (quarvel-check detail2) of a single file that
// holds as many records as the whole folder.
//
//   build/bin/quarvel_batch_bench [files]      (2000 unless given)
//
// The folder holds copies of the shipped sample forms (breakdown statements and return schedules
// of every form, in turn) under names of their own. Each run is timed three times; the fastest
// counts. Printed: files/s with -j 1 and -j 2, and the time of the folder against the single file
// (target: the folder within 4x the single file), as elapsed time and as processor time (user and
// system, workers included), which a machine busy with other work disturbs less.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unicode/ucnv.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ToSjis(const std::string& utf8) {
    UErrorCode status = U_ZERO_ERROR;
    std::string out(utf8.size() * 2 + 16, '\0');
    const int32_t length =
        ucnv_convert("windows-31j", "UTF-8", out.data(), static_cast<int32_t>(out.size()),
                     utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    out.resize(U_SUCCESS(status) ? length : 0);
    return out;
}

// A conforming HOI020 4.0 statement of `records` detail rows and its total row.
std::string LargeStatement(std::size_t records) {
    std::string text;
    long long total = 0;
    for (std::size_t i = 0; i < records; ++i) {
        const long long amount = 100000 + static_cast<long long>(i % 977) * 1000;
        total += amount;
        char dates[64];
        std::snprintf(dates, sizeof dates, "5,05,%02zu,%02zu,5,06,%02zu,%02zu", 1 + i % 12,
                      1 + i % 28, 1 + i % 12, 1 + i % 28);
        text += std::string("2,0,,,株式会社北斗商事,") + dates + ",三井住友銀行,本店営業部," +
                std::to_string(amount) + ",,取引先からの受取手形\r\n";
    }
    text += "2,1,,,,,,,,,,,,,," + std::to_string(total % 1000000000000000LL) + ",,合計\r\n";
    return ToSjis(text);
}

std::size_t Lines(const std::string& bytes) {
    return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

struct Timing {
    double elapsed = -1;    // seconds
    double processor = -1;  // seconds of user and system time, the workers' included
};

// One run of quarvel-check with these arguments, its output thrown away; negative times when it
// could not run or was killed.
Timing Run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    std::string program = QUARVEL_CHECK;
    argv.push_back(program.data());
    std::vector<std::string> words = arguments;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return {};
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!WIFEXITED(status)) {
        return {};
    }
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return {took.count(), seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

Timing Fastest(const std::vector<std::string>& arguments) {
    Timing best;
    for (int i = 0; i < 3; ++i) {
        const Timing took = Run(arguments);
        if (took.elapsed < 0) {
            return {};
        }
        if (best.elapsed < 0 || took.elapsed < best.elapsed) {
            best.elapsed = took.elapsed;
        }
        if (best.processor < 0 || took.processor < best.processor) {
            best.processor = took.processor;
        }
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t files = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2000;
    setenv("QUARVEL_BUNDLE_PATH", QUARVEL_BUILD_BUNDLE, 0);

    std::vector<fs::path> samples;
    for (const auto& entry :
         fs::directory_iterator(fs::path(LUMBRA_SOURCE_DIR) / "samples" / "forms")) {
        samples.push_back(entry.path());
    }
    std::sort(samples.begin(), samples.end());
    if (samples.empty() || files == 0) {
        std::fprintf(stderr, "no sample forms\n");
        return 1;
    }

    std::string pattern = (fs::temp_directory_path() / "batch-bench-XXXXXX").string();
    const fs::path root = mkdtemp(pattern.data());
    fs::create_directories(root / "folder");
    std::size_t records = 0;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < files; ++i) {
        const fs::path& sample = samples[i % samples.size()];
        const std::string text = ReadBytes(sample);
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "_%05zu.csv", i);
        std::ofstream(root / "folder" / (sample.stem().string() + suffix), std::ios::binary)
            << text;
        records += Lines(text);
        bytes += text.size();
    }
    const fs::path single = root / "HOI020_4.0.csv";
    std::ofstream(single, std::ios::binary) << LargeStatement(records);

    const std::string folder = (root / "folder").string();
    const Timing one = Fastest({"-j", "1", folder});
    const Timing two = Fastest({"-j", "2", folder});
    const Timing file = Fastest({"detail2", single.string(), "4.0"});
    fs::remove_all(root);
    if (one.elapsed < 0 || two.elapsed < 0 || file.elapsed < 0) {
        std::fprintf(stderr, "quarvel-check did not run\n");
        return 1;
    }
    std::printf("folder: %zu files, %zu records, %zu bytes; single file: %zu records\n", files,
                records, bytes, records);
    std::printf("%-24s %9s %9s %12s\n", "", "elapsed", "processor", "files/s");
    std::printf("%-24s %8.3fs %8.3fs %12.0f\n", "folder, -j 1", one.elapsed, one.processor,
                files / one.elapsed);
    std::printf("%-24s %8.3fs %8.3fs %12.0f\n", "folder, -j 2", two.elapsed, two.processor,
                files / two.elapsed);
    std::printf("%-24s %8.3fs %8.3fs\n", "single file (detail2)", file.elapsed, file.processor);
    std::printf("elapsed: -j 1 / single file %.2f, -j 2 / single file %.2f (target: at most 4)\n",
                one.elapsed / file.elapsed, two.elapsed / file.elapsed);
    std::printf("processor: -j 1 / single file %.2f\n", one.processor / file.processor);
    std::printf("speed-up of -j 2 over -j 1: %.2f\n", one.elapsed / two.elapsed);
    return 0;
}
