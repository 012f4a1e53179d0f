#include "CLCDatValidKorinstring.h"

#include "CLCUtility.h"

CLCDatMessage_t CLCDatValidKorinstring::_validate(const std::string& value) {
    return CLCUtility::IsKorinAvailableString(value) ? kDatMsgNone : kDatMsgKorinChar;
}
