#include "CLGrantedFiles.h"

bool CLGrantedFiles::isGranted(const std::string&) {
    return false;
}
void CLGrantedFiles::grant(const std::string&) {}
void CLGrantedFiles::revoke(const std::string&) {}
std::vector<std::string> CLGrantedFiles::grantedPaths() {
    return {};
}
void CLGrantedFiles::clear() {}
