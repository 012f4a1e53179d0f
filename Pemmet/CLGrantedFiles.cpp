/*
 * Keeps a process-wide table of granted files, keyed by normalised path. Each entry counts its
 * grants and can hold bookmark data that identifies the file, so that a different file put at the
 * same path does not inherit the grant. Paths are normalised before the table is locked, and file
 * checks work on a copy of the identity, so the mutex is not held while the disk is looked at.
 */
#include "CLGrantedFiles.h"

#include <errno.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "CLBookmarkData.h"

namespace {

struct Grant {
    // Grants of one path add up, and each needs its own revoke before the entry goes.
    int count = 0;
    std::vector<uint8_t> identity;  // bookmark data of the granted file; empty if none
};

std::mutex g_mutex;
std::map<std::string, Grant> g_grants;

// One spelling per file: symbolic links, "." and ".." resolved as far as the path exists.
std::string normalise(const std::string& path) {
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(path, ec);
    if (!ec)
        return canonical.string();
    auto absolute = std::filesystem::absolute(path, ec);
    return (ec ? std::filesystem::path(path) : absolute).lexically_normal().string();
}

// None means not granted; an empty vector means granted without an identity.
std::optional<std::vector<uint8_t>> identityOf(const std::string& key) {
    std::lock_guard lock(g_mutex);
    auto it = g_grants.find(key);
    if (it == g_grants.end())
        return std::nullopt;
    return it->second.identity;
}

void addGrant(const std::string& key, const std::vector<uint8_t>& identity) {
    std::lock_guard lock(g_mutex);
    Grant& grant = g_grants[key];
    ++grant.count;
    // The latest grant decides the identity, even when it brings none.
    grant.identity = identity;
}

}  // namespace

bool CLGrantedFiles::isGranted(const std::string& path) {
    if (path.empty())
        return false;
    const auto identity = identityOf(normalise(path));
    if (!identity)
        return false;
    // No identity to compare, so the path alone decides.
    if (identity->empty())
        return true;
    // Stale means that something other than the granted file is at the path now.
    const auto resolution = CLBookmarkData::resolve(*identity, nullptr);
    return resolution && !resolution->stale;
}

void CLGrantedFiles::grant(const std::string& path) {
    if (path.empty())
        return;
    const std::string key = normalise(path);
    addGrant(key, CLBookmarkData::create(key, nullptr).value_or(std::vector<uint8_t>()));
}

void CLGrantedFiles::grant(const std::string& path, const std::vector<uint8_t>& bookmarkData) {
    if (path.empty())
        return;
    addGrant(normalise(path), bookmarkData);
}

void CLGrantedFiles::revoke(const std::string& path) {
    if (path.empty())
        return;
    const std::string key = normalise(path);
    std::lock_guard lock(g_mutex);
    auto it = g_grants.find(key);
    if (it == g_grants.end())
        return;
    if (--it->second.count <= 0)
        g_grants.erase(it);
}

int CLGrantedFiles::openGranted(const std::string& path) {
    const auto identity = path.empty() ? std::nullopt : identityOf(normalise(path));
    // Without an identity there is no way to tell which file was meant, so even a granted path is
    // refused.
    if (!identity || identity->empty()) {
        errno = EACCES;
        return -1;
    }
    return CLBookmarkData::openForReading(*identity, nullptr);
}

std::vector<std::string> CLGrantedFiles::grantedPaths() {
    std::lock_guard lock(g_mutex);
    std::vector<std::string> paths;
    for (const auto& [path, grant] : g_grants)
        paths.push_back(path);
    return paths;
}

void CLGrantedFiles::clear() {
    std::lock_guard lock(g_mutex);
    g_grants.clear();
}
