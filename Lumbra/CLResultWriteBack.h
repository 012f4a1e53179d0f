// The common end of every host operation: the result keys are gathered and stored together with
// "result" in one rewrite of the data file, so that a poller that sees "result" also sees every
// other key, and an operation with many keys costs one write.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "CLAppGroupsOperation.h"

// What one operation has found so far.
struct CLOperationOutcome {
    std::optional<std::string> result;  // "S_OK", "E_FAIL" or "S_FALSE"
    std::optional<std::string> detail;  // stored as "detailErrorInfo"
    std::optional<CLStoreError> error;  // the store error of the first failed step

    // Keeps the first failure only.
    void recordError(const CLStoreError& failure);
    bool failed() const { return error.has_value(); }
    // A recorded failure makes the result "E_FAIL" with the store error's detail.
    void applyRecordedError();
};

class CLResultWriteBack {
public:
    // The store of the visit, or, when it cannot be opened, no store and no return: a host that
    // can store no result ends (see endUnanswerable).
    static std::unique_ptr<CLAppGroupsOperation> openStore(const std::string& uid);
    // Ends the host at once (status 1) when a request can get no result stored at all (a full
    // disk, an unusable data file): the extension watches the instance's lock and answers the
    // page with the error as soon as the host is gone, instead of after the wait's limit.
    [[noreturn]] static void endUnanswerable();

    CLResultWriteBack(CLAppGroupsOperation& store, CLOperationOutcome& outcome);

    // Gathers one key (none as ""), stored with the result.
    void store(const std::string& key, const std::optional<CLPlistValue>& value);
    // Stores the gathered keys, "detailErrorInfo" and "result".
    void storeDetailAndResult();
    // Stores the gathered keys and "result". When that write fails, the result becomes
    // "E_FAIL" and the store error's detail, stored without the other keys.
    void storeResult();

private:
    bool write(const CLPlistValue& values);
    void fail(const CLStoreError& error);

    CLAppGroupsOperation& m_store;
    CLOperationOutcome& m_outcome;
    CLPlistValue m_pending = CLPlistValue::object();
};
