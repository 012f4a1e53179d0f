#include "CLHostAccessPolicy.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "CLCMacOSNative.h"
#include "CLGrantedFiles.h"
#include "CLICsvConvKdxHs.h"

namespace fs = std::filesystem;

namespace {

std::mutex g_grantedFoldersLock;
std::vector<std::string> g_grantedFolders;

std::string resolved(const std::string& path) {
    std::error_code error;
    const auto result = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? std::string() : result.lexically_normal().string();
}

bool isSameOrBelow(const std::string& path, const std::string& folder) {
    if (folder.empty()) {
        return false;
    }
    if (path == folder) {
        return true;
    }
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

bool isInGrantedFolder(const std::string& path) {
    std::lock_guard lock(g_grantedFoldersLock);
    return std::any_of(g_grantedFolders.begin(), g_grantedFolders.end(),
                       [&](const std::string& folder) { return isSameOrBelow(path, folder); });
}

// A library asks whether the folder of a granted file exists before it writes or reads there.
bool holdsGrantedFile(const std::string& path) {
    const auto granted = CLGrantedFiles::grantedPaths();
    return std::any_of(granted.begin(), granted.end(), [&](const std::string& file) {
        return fs::path(file).parent_path().string() == path;
    });
}

}  // namespace

void CLHostAccessPolicy::install() {
    CLCMacOSNative::setAccessPolicy(&CLHostAccessPolicy::allows);
    CLICsvConvKdxHs::setAccessPolicy(&CLHostAccessPolicy::allows);
}

bool CLHostAccessPolicy::allows(const std::string& resolvedPath) {
    return CLGrantedFiles::isGranted(resolvedPath) || isInGrantedFolder(resolvedPath) ||
           holdsGrantedFile(resolvedPath);
}

CLHostAccessPolicy::FolderGrant::FolderGrant(const std::string& folder)
    : m_strFolder(resolved(folder)) {
    if (!m_strFolder.empty()) {
        std::lock_guard lock(g_grantedFoldersLock);
        g_grantedFolders.push_back(m_strFolder);
    }
}

CLHostAccessPolicy::FolderGrant::~FolderGrant() {
    std::lock_guard lock(g_grantedFoldersLock);
    const auto found = std::find(g_grantedFolders.begin(), g_grantedFolders.end(), m_strFolder);
    if (found != g_grantedFolders.end()) {
        g_grantedFolders.erase(found);
    }
}
