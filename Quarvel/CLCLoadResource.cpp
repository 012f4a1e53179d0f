#include "CLCLoadResource.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* kBundleName = "Quarvel.bundle";

// <prefix>/lib/libQuarvel.so, <prefix>/bin/<program> and the build tree's tests/<program> all
// reach the bundle through <prefix>/share/quarvel; a multiarch library folder
// (<prefix>/lib/x86_64-linux-gnu) sits one level deeper.
std::string FindBundleBeside(const fs::path& binaryFolder) {
    const fs::path candidates[] = {
        binaryFolder / ".." / "share" / "quarvel" / kBundleName,
        binaryFolder / ".." / ".." / "share" / "quarvel" / kBundleName,
    };
    for (const fs::path& candidate : candidates) {
        std::error_code ec;
        if (fs::is_directory(candidate, ec)) {
            const fs::path canonical = fs::weakly_canonical(candidate, ec);
            return ec ? candidate.lexically_normal().string() : canonical.string();
        }
    }
    return {};
}

fs::path LoadedObjectFolder() {
    Dl_info info{};
    static const int anchor = 0;
    if (dladdr(&anchor, &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    std::error_code ec;
    const fs::path object = fs::canonical(info.dli_fname, ec);
    return ec ? fs::path() : object.parent_path();
}

fs::path ExecutableFolder() {
    std::error_code ec;
    const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : executable.parent_path();
}

std::string FindBundleBesideBinaries() {
    for (const fs::path& folder : {LoadedObjectFolder(), ExecutableFolder()}) {
        if (folder.empty()) {
            continue;
        }
        if (std::string found = FindBundleBeside(folder); !found.empty()) {
            return found;
        }
    }
    return {};
}

}  // namespace

std::string CLCLoadResource::getBundlePath() const {
    if (const char* configured = std::getenv(kEnvironmentVariable);
        configured != nullptr && *configured != '\0') {
        // Made absolute once, so that every path built on it names the same folder; a folder
        // found is kept while the setting stays the same (every check asks several times).
        thread_local std::string t_configured;
        thread_local std::string t_found;
        if (!t_found.empty() && t_configured == configured) {
            return t_found;
        }
        std::error_code ec;
        const fs::path folder = fs::absolute(configured, ec);
        if (ec || !fs::is_directory(folder, ec)) {
            return {};
        }
        t_configured = configured;
        t_found = folder.lexically_normal().string();
        return t_found;
    }
    // The library and the program do not move while the process runs: their bundle is looked
    // for once (every check asks for it several times).
    static const std::string besideBinaries = FindBundleBesideBinaries();
    return besideBinaries;
}
