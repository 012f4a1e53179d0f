#include "CLAppGroupsOperation.h"

struct CLAppGroupsOperation::Properties {
    std::string containerProperty, appDirFullPath, uid, bundleGroupId;
};

CLAppGroupsOperation::CLAppGroupsOperation() : m_pProperties(std::make_unique<Properties>()) {}
CLAppGroupsOperation::~CLAppGroupsOperation() = default;

std::unique_ptr<CLAppGroupsOperation> CLAppGroupsOperation::init(const std::string& uid,
                                                                 CLErrorOut error) {
    std::unique_ptr<CLAppGroupsOperation> op(new CLAppGroupsOperation());
    if (!op->setUp(uid, error))
        return nullptr;
    return op;
}
bool CLAppGroupsOperation::setUp(const std::string&, CLErrorOut error) {
    if (error)
        *error = CLStoreError::make();
    return false;
}
std::string CLAppGroupsOperation::containerProperty() const {
    return {};
}
std::string CLAppGroupsOperation::appDirFullPath() const {
    return {};
}
std::string CLAppGroupsOperation::uid() const {
    return {};
}
std::string CLAppGroupsOperation::bundleGroupId() const {
    return {};
}
void CLAppGroupsOperation::setAppGroup(const std::string&, const CLPlistValue&, CLErrorOut) {}
std::optional<CLPlistValue> CLAppGroupsOperation::getAppGroup(
    const std::optional<std::vector<std::string>>&, CLErrorOut) {
    return std::nullopt;
}
std::optional<CLPlistValue> CLAppGroupsOperation::getAppGroupForSingle(const std::string&,
                                                                       CLErrorOut) {
    return std::nullopt;
}
void CLAppGroupsOperation::clearAppGroup(CLErrorOut) {}
void CLAppGroupsOperation::polling(CLErrorOut error) {
    checkResponse(kPollingIntervalMs, kPollingRetry, error);
}
void CLAppGroupsOperation::endPolling(CLErrorOut error) {
    checkResponse(kEndPollingIntervalMs, kEndPollingRetry, error);
}
void CLAppGroupsOperation::checkResponse(uint32_t, uint32_t, CLErrorOut) {}
void CLAppGroupsOperation::setFileData(const std::string&, const std::optional<std::string>&,
                                       CLErrorOut) {}
std::optional<std::string> CLAppGroupsOperation::getFileData(const std::string&, CLErrorOut) {
    return std::nullopt;
}
std::string CLAppGroupsOperation::getFileDataPath(const std::string&, CLErrorOut) {
    return {};
}
std::string CLAppGroupsOperation::getAppGroupFullPath() const {
    return appDirFullPath();
}
std::string CLAppGroupsOperation::getErrorCode(const CLStoreError& error) {
    return error.domain;
}
std::string CLAppGroupsOperation::getDetailErrorCode(const CLStoreError& error) {
    auto it = error.userInfo.find(CLStoreError::kDetailKey);
    return it == error.userInfo.end() ? std::string() : it->second;
}
void CLAppGroupsOperation::clearBookmark(CLErrorOut) {}
std::string CLAppGroupsOperation::registBookmarkFromUrlList(const std::vector<std::string>&,
                                                            const std::string&, CLErrorOut) {
    return {};
}
void CLAppGroupsOperation::registBookmark(const std::string&, CLErrorOut) {}
void CLAppGroupsOperation::registBookmarkPath(const std::string&, const std::optional<std::string>&,
                                              CLErrorOut) {}
std::string CLAppGroupsOperation::readBookmarkStart(const std::string&, CLErrorOut) {
    return {};
}
void CLAppGroupsOperation::readBookmarkEnd(const std::string&, CLErrorOut) {}
std::vector<std::string> CLAppGroupsOperation::getBookmarkPathList(CLErrorOut) {
    return {};
}
std::optional<std::string> CLAppGroupsOperation::containerPath() {
    return std::nullopt;
}
bool CLAppGroupsOperation::isAcceptableUid(const std::string&) {
    return false;
}
std::optional<CLPlistValue> CLAppGroupsOperation::readDictionary(const std::string&) {
    return std::nullopt;
}
bool CLAppGroupsOperation::writeDictionary(const std::string&, const CLPlistValue&) {
    return false;
}
void CLAppGroupsOperation::sleepMilliseconds(uint32_t) {}
int64_t CLAppGroupsOperation::nowMilliseconds() {
    return 0;
}
std::string CLAppGroupsOperation::dataFilePath() const {
    return {};
}
bool CLAppGroupsOperation::storeKey(const std::string&, const CLPlistValue&) {
    return false;
}
