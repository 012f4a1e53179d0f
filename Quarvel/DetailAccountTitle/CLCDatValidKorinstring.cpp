/*
 * Asks CLCUtility about the whole value and answers kDatMsgKorinChar on a refusal.
 */
#include "CLCDatValidKorinstring.h"

#include "CLCUtility.h"

CLCDatMessage_t CLCDatValidKorinstring::_validate(std::string_view value) {
    return CLCUtility::IsKorinAvailableString(value) ? kDatMsgNone : kDatMsgKorinChar;
}
