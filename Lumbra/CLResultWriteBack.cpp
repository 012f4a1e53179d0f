#include "CLResultWriteBack.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "CLHostProtocol.h"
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

void CLResultWriteBack::fail(const CLStoreError& error) {
    m_outcome.result = "E_FAIL";
    m_outcome.detail = CLAppGroupsOperation::getDetailErrorCode(error);
}

void CLResultWriteBack::store(const std::string& key, const std::optional<CLPlistValue>& value) {
    m_pending[key] = value.value_or(CLPlistValue(""));
}

void CLResultWriteBack::storeDetailAndResult() {
    const auto detail = m_outcome.detail;
    store(CLHostProtocol::kDetailErrorInfo,
          detail ? std::optional<CLPlistValue>(*detail) : std::nullopt);
    storeResult();
}

void CLResultWriteBack::storeResult() {
    m_pending[CLHostProtocol::kResult] = m_outcome.result.value_or("");
    if (write(m_pending)) {
        return;
    }
    // The failure itself is the answer: the page must not wait for a result that never comes.
    CLPlistValue failure = CLPlistValue::object();
    failure[CLHostProtocol::kDetailErrorInfo] = m_outcome.detail.value_or("");
    failure[CLHostProtocol::kResult] = m_outcome.result.value_or("");
    if (!write(failure)) {
        endUnanswerable();
    }
}

std::unique_ptr<CLAppGroupsOperation> CLResultWriteBack::openStore(const std::string& uid) {
    std::optional<CLStoreError> error;
    auto store = CLAppGroupsOperation::init(uid, &error);
    if (!store) {
        CL_LOG("AppGroupインスタンス生成失敗(%s)", CLHostValues::describe(error).c_str());
        endUnanswerable();
    }
    return store;
}

void CLResultWriteBack::endUnanswerable() {
    CL_LOG("処理結果を登録できないためコンテインアプリ終了");
    std::fflush(stderr);
    // No destructors, no other thread's work: the kernel lets go of the lock and the socket.
    ::_exit(EXIT_FAILURE);
}

// The one write of a request that is flushed to disk: "result" is what the page waits for, and
// the file then holds everything the request stored before it unflushed (bookmarks included).
bool CLResultWriteBack::write(const CLPlistValue& values) {
    std::optional<CLStoreError> error;
    m_store.setAppGroupValues(values, &error, CLDurability::Flushed);
    if (!error) {
        return true;
    }
    CL_LOG("AppGroup登録失敗[result](%s)", CLHostValues::describe(error).c_str());
    fail(*error);
    return false;
}
