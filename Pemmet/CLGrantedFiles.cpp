#include "CLGrantedFiles.h"

#include <filesystem>
#include <map>
#include <mutex>

namespace {

std::mutex g_mutex;
std::map<std::string, int> g_grants;

// One spelling per file: symbolic links, "." and ".." resolved as far as the path exists.
std::string normalise(const std::string& path) {
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(path, ec);
    if (!ec)
        return canonical.string();
    auto absolute = std::filesystem::absolute(path, ec);
    return (ec ? std::filesystem::path(path) : absolute).lexically_normal().string();
}

}  // namespace

bool CLGrantedFiles::isGranted(const std::string& path) {
    if (path.empty())
        return false;
    const std::string key = normalise(path);
    std::lock_guard lock(g_mutex);
    return g_grants.count(key) != 0;
}

void CLGrantedFiles::grant(const std::string& path) {
    if (path.empty())
        return;
    const std::string key = normalise(path);
    std::lock_guard lock(g_mutex);
    ++g_grants[key];
}

void CLGrantedFiles::revoke(const std::string& path) {
    if (path.empty())
        return;
    const std::string key = normalise(path);
    std::lock_guard lock(g_mutex);
    auto it = g_grants.find(key);
    if (it == g_grants.end())
        return;
    if (--it->second <= 0)
        g_grants.erase(it);
}

std::vector<std::string> CLGrantedFiles::grantedPaths() {
    std::lock_guard lock(g_mutex);
    std::vector<std::string> paths;
    for (const auto& [path, count] : g_grants)
        paths.push_back(path);
    return paths;
}

void CLGrantedFiles::clear() {
    std::lock_guard lock(g_mutex);
    g_grants.clear();
}
