/*
 * Rejects any byte outside 0x20 to 0x7E, so tabs and multibyte text fail; empty passes.
 */
#include "CLCDatValidAlnum2.h"

#include <algorithm>

CLCDatMessage_t CLCDatValidAlnum2::_validate(std::string_view value) {
    const bool printable =
        std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
    return printable ? kDatMsgNone : kDatMsgBadValue;
}
