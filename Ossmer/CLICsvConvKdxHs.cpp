/*
 * Answers a CSV check by reading the named file whole and counting its records. HSCsvCheck2 passes
 * the path through readWholeFile, where the process-wide access policy may refuse it, and hands
 * the bytes to the record counter. A refusal, a failed read, undecodable bytes or an exception end
 * in the same E_FAIL answer with one error entry, so the caller cannot tell them apart.
 */
#include "CLICsvConvKdxHs.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <utility>

#include "OSCsvRecordCounter.h"

namespace {

// The file does not exist or cannot be read (same code as the conversion library's).
constexpr const char* kUnreadableEntry = "0000-00000-HCL9230E";

// Local to the function, so the policy exists on first use whatever the order of static
// initialisation.
CLICsvConvKdxHs::AccessPolicy& accessPolicy() {
    static CLICsvConvKdxHs::AccessPolicy policy;
    return policy;
}

bool isAllowed(const std::string& path) {
    const auto& policy = accessPolicy();
    if (!policy) {
        return true;
    }
    // The policy judges the path with its links resolved, not as the caller wrote it. A path that
    // cannot be resolved is refused.
    std::error_code error;
    const auto resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path), error);
    return !error && policy(resolved.string());
}

std::optional<std::string> readWholeFile(const std::string& path) {
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error) || !isAllowed(path)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

void CLICsvConvKdxHs::setAccessPolicy(AccessPolicy allows) {
    accessPolicy() = std::move(allows);
}

std::unique_ptr<CLICsvConvKdxHsResult> CLICsvConvKdxHs::HSCsvCheck2(
    const std::string& csvPath, int64_t /*distKey*/, const Value& /*teishutsuKbn*/,
    const Value& /*nenbun*/, const Value& /*nengetsu*/, const Value& /*keisanFrom*/,
    const Value& /*keisanTo*/, int64_t /*loadedNumber*/, const Value& /*shikibetsuCD*/,
    const Value& /*kyoutuuID*/, const Value& /*bundle*/) {
    auto result = std::make_unique<CLICsvConvKdxHsResult>();
    std::optional<uint64_t> records;
    try {
        if (const auto bytes = readWholeFile(csvPath)) {
            records = OSCsvRecordCounter::countWindows31J(*bytes);
        }
    } catch (...) {
        records.reset();
    }
    result->Result = records ? "S_OK" : "E_FAIL";
    result->DetailErrorInfo = records ? "" : kUnreadableEntry;
    // An empty file gives a present 0 and S_OK; only an empty optional means failure.
    result->RecordCount = records.value_or(0);
    result->SumTotal1 = 0;
    result->SumTotal2 = 0;
    return result;
}
