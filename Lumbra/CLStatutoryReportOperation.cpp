/*
 * Runs the CSV check for one uid and stores its result with a record count and two totals.
 * hsCsvCheck2 opens the store, runCheck reads the arguments and fills the outcome and the values,
 * and CLResultWriteBack stores them together. Failures are gathered in the outcome, and the check
 * and the storing have separate try blocks, so an exception in the check still leads to a stored
 * "E_FAIL".
 */
#include "CLStatutoryReportOperation.h"

#include <exception>
#include <memory>
#include <optional>

#include "CLAppGroupsOperation.h"
#include "CLHostProtocol.h"
#include "CLHostValues.h"
#include "CLICsvConvKdxHs.h"
#include "CLPlatformLog.h"
#include "CLResultWriteBack.h"

namespace {

// A member left without a value is stored as "".
struct ReportValues {
    std::optional<CLPlistValue> recordNum;
    std::optional<CLPlistValue> calcResult1;
    std::optional<CLPlistValue> calcResult2;
};

// An absent argument is passed to the check as a default-made value instead of stopping the call.
CLPlistValue passedOn(const CLPlistValue& arguments, const char* key) {
    return CLHostValues::member(arguments, key).value_or(CLPlistValue());
}

// An early return leaves the result unset; the error recorded before it becomes "E_FAIL" in
// applyRecordedError.
void runCheck(CLAppGroupsOperation& store, CLOperationOutcome& outcome, ReportValues& values) {
    std::optional<CLStoreError> error;
    const auto arguments = store.getAppGroup(std::nullopt, &error);
    if (error || !arguments) {
        CL_LOG("AppGroupからの引数取得失敗(%s)", CLHostValues::describe(error).c_str());
        // Arguments can be missing without a store error; a general one is then made, so that the
        // call still counts as failed.
        outcome.recordError(error.value_or(CLStoreError::make()));
        return;
    }
    const std::string filePath =
        CLHostValues::text(CLHostValues::member(*arguments, CLHostProtocol::kFilePath));
    // An empty path without an error means that no bookmark access was started: the check then
    // reads filePath itself, and no end call follows.
    const std::string accessPath = store.readBookmarkStart(filePath, &error);
    if (error) {
        CL_LOG("AppGroupのBookMarkアクセス開始に失敗(%s)", CLHostValues::describe(error).c_str());
        outcome.recordError(*error);
        return;
    }
    const auto record = CLICsvConvKdxHs().HSCsvCheck2(
        accessPath.empty() ? filePath : accessPath,
        CLHostValues::integerValue(CLHostValues::member(*arguments, CLHostProtocol::kCsvDistKey)),
        passedOn(*arguments, CLHostProtocol::kTeishutsuKbn),
        passedOn(*arguments, CLHostProtocol::kNenbun),
        passedOn(*arguments, CLHostProtocol::kNengetsu),
        passedOn(*arguments, CLHostProtocol::kKeisanFrom),
        passedOn(*arguments, CLHostProtocol::kKeisanTo),
        CLHostValues::integerValue(CLHostValues::member(*arguments, CLHostProtocol::kLoadedNumber)),
        passedOn(*arguments, CLHostProtocol::kShikibetsuCD),
        passedOn(*arguments, CLHostProtocol::kKyoutuuID),
        passedOn(*arguments, CLHostProtocol::kBundle));
    outcome.result = record->Result;
    outcome.detail = record->DetailErrorInfo;
    values.recordNum = record->RecordCount;
    values.calcResult1 = record->SumTotal1;
    values.calcResult2 = record->SumTotal2;
    if (!accessPath.empty()) {
        // The end call takes the stored path, as the start did, not the access path. If it fails,
        // the recorded error later turns even an "S_OK" into "E_FAIL" and the counts are dropped.
        store.readBookmarkEnd(filePath, &error);
        if (error) {
            CL_LOG("AppGroupのBookMarkアクセス終了に失敗(%s)",
                   CLHostValues::describe(error).c_str());
            outcome.recordError(*error);
        }
    }
}

}  // namespace

void CLStatutoryReportOperation::hsCsvCheck2(const std::string& uid) {
    std::optional<CLStoreError> error;
    // Needs no null check: openStore ends the process when there is no store.
    const auto store = CLResultWriteBack::openStore(uid);
    CLOperationOutcome outcome;
    ReportValues values;
    try {
        runCheck(*store, outcome, values);
    } catch (const std::exception& e) {
        CL_LOG("「法定調書 CSVファイル検証」例外発生(%s:%s)",
               CLHostValues::exceptionName(e).c_str(), e.what());
        outcome.recordError(CLStoreError::make());
    }
    try {
        if (outcome.failed()) {
            values = ReportValues{};  // counts of a failed call are not reported
        }
        // Must come before the write-back stores the outcome, or the check's own result would be
        // stored in place of the failure.
        outcome.applyRecordedError();
        CLResultWriteBack writeBack(*store, outcome);
        writeBack.store(CLHostProtocol::kRecordNum, values.recordNum);
        writeBack.store(CLHostProtocol::kCalcResult1, values.calcResult1);
        writeBack.store(CLHostProtocol::kCalcResult2, values.calcResult2);
        // The store calls above only gather keys; this one writes them.
        writeBack.storeDetailAndResult();
    } catch (const std::exception& e) {
        CL_LOG("「法定調書 CSVファイル検証」処理結果登録 例外発生(%s:%s)",
               CLHostValues::exceptionName(e).c_str(), e.what());
    }
}
