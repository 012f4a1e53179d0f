/*
 * Reports the total-row message for any content, even a single space.
 */
#include "CLCDatValidEmpty.h"

CLCDatMessage_t CLCDatValidEmpty::_validate(std::string_view value) {
    return value.empty() ? kDatMsgNone : kDatMsgTotalRowDetail;
}
