#include "CLCMacOSNative.h"

void CLCMacOSNative::setAccessPolicy(AccessPolicy) {}
std::string CLCMacOSNative::homeDirectory() {
    return {};
}
std::string CLCMacOSNative::getBundlePath() {
    return {};
}
bool CLCMacOSNative::pathFileExists(const std::string&) {
    return false;
}
bool CLCMacOSNative::pathDirectoryExists(const std::string&, bool) {
    return false;
}
bool CLCMacOSNative::pathFileIsRead(const std::string&) {
    return false;
}
uint64_t CLCMacOSNative::getFileSize(const std::string&) {
    return kNoFileSize;
}
std::string CLCMacOSNative::readSJISFile(const std::string&) {
    return {};
}
bool CLCMacOSNative::writeSJISFile(const std::string&, const std::string&, bool) {
    return false;
}
std::optional<std::string> CLCMacOSNative::decodeSJIS(std::string_view) {
    return {};
}
std::optional<std::string> CLCMacOSNative::encodeSJIS(std::string_view) {
    return {};
}
std::string CLCMacOSNative::appendFilePath(const std::string& f, const std::string&) {
    return f;
}
std::string CLCMacOSNative::getLastPathComponent(const std::string&, bool) {
    return {};
}
std::string CLCMacOSNative::getPathExtension(const std::string&) {
    return {};
}
bool CLCMacOSNative::getFilesUnderFolder(const std::string&, std::vector<std::string>& files) {
    files.clear();
    return false;
}
std::string CLCMacOSNative::stringByTrimming(const std::string& t) {
    return t;
}
std::string CLCMacOSNative::characterByTrimming(const std::string& t, bool) {
    return t;
}
int64_t CLCMacOSNative::getCharacterLength(const std::string&) {
    return 0;
}
int64_t CLCMacOSNative::getStringLength(const std::string&, int64_t) {
    return 0;
}
std::string CLCMacOSNative::subStringWithCharacterLength(const std::string& t, int64_t, int64_t) {
    return t;
}
bool CLCMacOSNative::isAllMultiByteString(const std::string&) {
    return false;
}
int CLCMacOSNative::isNumberString(const std::string&, bool) {
    return -3;
}
std::string CLCMacOSNative::dateTimeNow(const std::string&, const std::string&) {
    return {};
}
bool CLCMacOSNative::dateTimeChange(const std::string&) {
    return false;
}
int CLCMacOSNative::rangeDate(const std::string&, const std::string&, const std::string&, bool) {
    return -2;
}
std::optional<UDate> dateStringToDate(const std::string&) {
    return {};
}
icu::SimpleDateFormat* createDateFormatter(int) {
    return nullptr;
}
