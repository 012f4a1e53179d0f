/*
 * Holds one lazily built object whose three parts are created together; nothing here locks, so
 * callers must take turns.
 */
#include "CLCDatConvertInfo.h"

#include "CLCDatCsvFile.h"
#include "CLCDatDefinition.h"
#include "CLCDatITData.h"

CLCDatConvertInfo* CLCDatConvertInfo::m_pInstance = nullptr;

CLCDatConvertInfo::CLCDatConvertInfo()
    : m_pCsvFile(std::make_unique<CLCDatCsvFile>()),
      m_pDefinition(std::make_unique<CLCDatDefinition>()),
      m_pITData(std::make_unique<CLCDatITData>()) {}

CLCDatConvertInfo::~CLCDatConvertInfo() {
    Terminate();
}

CLCDatConvertInfo* CLCDatConvertInfo::instance() {
    if (m_pInstance == nullptr) {
        m_pInstance = new CLCDatConvertInfo();
    }
    return m_pInstance;
}

// Pointers from the getters dangle afterwards; the next instance() builds fresh parts.
void CLCDatConvertInfo::destroy() {
    delete m_pInstance;
    m_pInstance = nullptr;
}

// The object itself survives, so its getters return null until destroy() and a new instance().
void CLCDatConvertInfo::Terminate() {
    m_pCsvFile.reset();
    m_pDefinition.reset();
    m_pITData.reset();
}
