#include "CLResultWriteBack.h"

#include "CLHostValues.h"
#include "CLPlatformLog.h"

void CLOperationOutcome::recordError(const CLStoreError& failure) {
    if (!error) {
        error = failure;
    }
}

void CLOperationOutcome::applyRecordedError() {
    if (error) {
        result = "E_FAIL";
        detail = CLAppGroupsOperation::getDetailErrorCode(*error);
    }
}

CLResultWriteBack::CLResultWriteBack(CLAppGroupsOperation& store, CLOperationOutcome& outcome)
    : m_store(store), m_outcome(outcome) {}

bool CLResultWriteBack::store(const std::string& key, const std::optional<CLPlistValue>& value) {
    std::optional<CLStoreError> error;
    m_store.setAppGroup(key, value.value_or(CLPlistValue("")), &error);
    if (!error) {
        return true;
    }
    CL_LOG("AppGroup登録失敗[%s](%s)", key.c_str(), CLHostValues::describe(error).c_str());
    m_outcome.result = "E_FAIL";
    m_outcome.detail = CLAppGroupsOperation::getDetailErrorCode(*error);
    return false;
}

void CLResultWriteBack::storeDetailAndResult() {
    const auto detail = m_outcome.detail;
    store("detailErrorInfo", detail ? std::optional<CLPlistValue>(*detail) : std::nullopt);
    storeResult();
}

void CLResultWriteBack::storeResult() {
    const auto result = m_outcome.result;
    store("result", result ? std::optional<CLPlistValue>(*result) : std::nullopt);
}
