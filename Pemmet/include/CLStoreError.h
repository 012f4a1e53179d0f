#ifndef PEMMET_CLSTOREERROR_H
#define PEMMET_CLSTOREERROR_H

#include <map>
#include <optional>
#include <string>

// The one error value of the shared-container library: domain "HE00242E", code -1 and
// userInfo["detailErrorInfo"] = "00000-0000000-HE00242E". Host and extension turn it into
// "result" = "E_FAIL" with that detail.
struct CLStoreError {
    std::string domain;
    long code = 0;
    std::map<std::string, std::string> userInfo;

    static constexpr const char* kDomain = "HE00242E";
    static constexpr long kCode = -1;
    static constexpr const char* kDetailKey = "detailErrorInfo";
    static constexpr const char* kDetailErrorInfo = "00000-0000000-HE00242E";

    // The store error as every operation reports it.
    static CLStoreError make();
    // For log lines: "Error Domain=HE00242E Code=-1 UserInfo={detailErrorInfo=...}".
    std::string describe() const;
    // As describe(), "(null)" for no error.
    static std::string describe(const std::optional<CLStoreError>& error);
};

// Error out-parameter of the library's operations. May be null when the caller does not care;
// every operation first resets it to "no error".
using CLErrorOut = std::optional<CLStoreError>*;

#endif
