/*
 * Builds a store error from fixed constants and renders one as a single line of text, or "(null)"
 * when there is none.
 */
#include "CLStoreError.h"

CLStoreError CLStoreError::make() {
    CLStoreError error;
    error.domain = kDomain;
    error.code = kCode;
    error.userInfo[kDetailKey] = kDetailErrorInfo;
    return error;
}

std::string CLStoreError::describe() const {
    std::string text = "Error Domain=" + domain + " Code=" + std::to_string(code) + " UserInfo={";
    bool first = true;
    for (const auto& [key, value] : userInfo) {
        // The separator goes before later entries only, so two give {a=1, b=2}.
        text += (first ? "" : ", ") + key + "=" + value;
        first = false;
    }
    return text + "}";
}

std::string CLStoreError::describe(const std::optional<CLStoreError>& error) {
    return error ? error->describe() : "(null)";
}
