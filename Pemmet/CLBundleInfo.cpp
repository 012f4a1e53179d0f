#include "CLBundleInfo.h"

void CLBundleInfo::setMainBundleName(const std::string&) {}
std::string CLBundleInfo::mainInfoPath() {
    return {};
}
std::string CLBundleInfo::pemmetInfoPath() {
    return {};
}
std::optional<nlohmann::json> CLBundleInfo::mainInfo() {
    return std::nullopt;
}
std::optional<nlohmann::json> CLBundleInfo::pemmetInfo() {
    return std::nullopt;
}
std::optional<std::string> CLBundleInfo::mainString(const std::string&) {
    return std::nullopt;
}
std::optional<std::string> CLBundleInfo::pemmetString(const std::string&) {
    return std::nullopt;
}
std::string CLBundleInfo::shareDirectory() {
    return {};
}
