#include "CLInitializationExit.h"

void CLInitializationExit::deleteAppGroups(CLErrorOut) {}
std::vector<std::string> CLInitializationExit::getAllFilesPath(const std::string&, CLErrorOut) {
    return {};
}
std::optional<std::string> CLInitializationExit::getIniFileVersion(const std::string&, CLErrorOut) {
    return std::nullopt;
}
void CLInitializationExit::exit(const std::string&) {}
void CLInitializationExit::setLogFile(const std::string&) {}
bool CLInitializationExit::isAppGroupsUidDir(const std::string&) {
    return false;
}
std::optional<std::string> CLInitializationExit::iniFolder() {
    return std::nullopt;
}
std::string CLInitializationExit::logFilePath(const std::string&) {
    return {};
}
