/*
 * Stores both texts as given, without reading a document or creating a validator.
 */
#include "CLCDatXMLDefReport.h"

void CLCDatXMLDefReport::Initialize(const std::string& name, const std::string& id) {
    m_strName = name;
    m_strId = id;
}
