/*
 * Scans for digits and lets one hyphen through: "12-3" and an empty value pass, "1-2-3" fails.
 */
#include "CLCDatValidAlnum3.h"

CLCDatMessage_t CLCDatValidAlnum3::_validate(std::string_view value) {
    int hyphens = 0;
    for (const char c : value) {
        if (c == '-' && ++hyphens <= 1) {
            continue;
        }
        if (c < '0' || c > '9') {
            return kDatMsgBadValue;
        }
    }
    return kDatMsgNone;
}
