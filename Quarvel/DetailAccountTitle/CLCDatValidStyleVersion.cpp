/*
 * Tests the file at m_strPath; the cell's text only has to be non-empty. SetDefinitionPath must
 * run first, as an empty path is handled as a parameter error.
 */
#include "CLCDatValidStyleVersion.h"

#include "CLCMacOSNative.h"

CLCDatMessage_t CLCDatValidStyleVersion::_validate(std::string_view cell) {
    const std::string value(cell);
    if (m_strPath.empty()) {
        RaiseParameterError("CLCDatValidStyleVersion::_validate");
    }
    if (value.empty()) {
        return kDatMsgStyleVersion;
    }
    const bool usable =
        CLCMacOSNative::pathFileExists(m_strPath) && CLCMacOSNative::pathFileIsRead(m_strPath);
    return usable ? kDatMsgNone : kDatMsgStyleVersion;
}
