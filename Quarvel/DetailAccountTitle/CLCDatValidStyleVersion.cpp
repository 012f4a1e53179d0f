#include "CLCDatValidStyleVersion.h"

#include "CLCMacOSNative.h"

CLCDatMessage_t CLCDatValidStyleVersion::_validate(const std::string& value) {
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
