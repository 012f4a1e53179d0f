// The common end of every host operation: the result keys are stored one by one, "result"
// last, so that a poller that sees "result" also sees every other key.
#pragma once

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
    CLResultWriteBack(CLAppGroupsOperation& store, CLOperationOutcome& outcome);

    // Stores one key (none as ""). A failed store is logged and makes the result "E_FAIL" and
    // the detail still to be stored the store error's; returns false then.
    bool store(const std::string& key, const std::optional<CLPlistValue>& value);
    // Stores "detailErrorInfo", then "result".
    void storeDetailAndResult();
    // Stores "result" only.
    void storeResult();

private:
    CLAppGroupsOperation& m_store;
    CLOperationOutcome& m_outcome;
};
