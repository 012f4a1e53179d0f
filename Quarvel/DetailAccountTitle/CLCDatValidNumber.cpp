#include "CLCDatValidNumber.h"

CLCDatMessage_t CLCDatValidNumber::_validate(std::string_view value) {
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        const bool sign = i == 0 && (c == '+' || c == '-');
        if (!sign && (c < '0' || c > '9')) {
            return kDatMsgBadValue;
        }
    }
    return kDatMsgNone;
}
