#include "CLStoreError.h"

CLStoreError CLStoreError::make() {
    CLStoreError error;
    error.domain = kDomain;
    error.code = kCode;
    error.userInfo[kDetailKey] = kDetailErrorInfo;
    return error;
}
