/*
 * Resets the record so that one object can serve successive operations.
 */
#include "CLCCsvConvResultXML.h"

void CLCCsvConvResultXML::Initialize() {
    m_strResult.clear();
    m_strDetailErrorInfo.clear();
    m_nConformity = 0;
}
