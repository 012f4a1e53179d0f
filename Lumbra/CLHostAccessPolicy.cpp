/*
 * Gives both libraries one predicate that consults the current grants on each call, so a new grant
 * or a revoke counts from the next question on, without another install.
 */
#include "CLHostAccessPolicy.h"

#include <algorithm>
#include <filesystem>

#include <quarvel/CLIAccessPolicy.h>

#include "CLGrantedFiles.h"
#include "CLICsvConvKdxHs.h"

namespace fs = std::filesystem;

namespace {

// A library asks whether the folder of a granted file exists before it writes or reads there.
bool holdsGrantedFile(const std::string& path) {
    // Only the direct parent matches: a grant for "/a/b/x.csv" admits "/a/b" but not "/a".
    const auto granted = CLGrantedFiles::grantedPaths();
    return std::any_of(granted.begin(), granted.end(), [&](const std::string& file) {
        return fs::path(file).parent_path().string() == path;
    });
}

}  // namespace

void CLHostAccessPolicy::install() {
    CLIAccessPolicy::setAccessPolicy(&CLHostAccessPolicy::allows);
    CLICsvConvKdxHs::setAccessPolicy(&CLHostAccessPolicy::allows);
}

bool CLHostAccessPolicy::allows(const std::string& resolvedPath) {
    return CLGrantedFiles::isGranted(resolvedPath) || holdsGrantedFile(resolvedPath);
}

void CLHostAccessPolicy::OwnFiles::add(const std::string& path) {
    CLGrantedFiles::grant(path);
    m_paths.push_back(path);
}

// Ends the grants, so the library call that needs them must finish within this object's scope.
CLHostAccessPolicy::OwnFiles::~OwnFiles() {
    for (const auto& path : m_paths) {
        CLGrantedFiles::revoke(path);
    }
}
