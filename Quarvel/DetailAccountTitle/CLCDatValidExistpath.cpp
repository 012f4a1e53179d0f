#include "CLCDatValidExistpath.h"

#include "CLCMacOSNative.h"

CLCDatMessage_t CLCDatValidExistpath::_validate(std::string_view cell) {
    const std::string value(cell);
    if (m_strParam != "file" && m_strParam != "dir1" && m_strParam != "dir2") {
        RaiseParameterError("CLCDatValidExistpath::_validate");
    }
    if (value.empty()) {
        return kDatMsgFolderMissing;
    }
    if (m_strParam == "file") {
        const bool readable =
            CLCMacOSNative::pathFileExists(value) && CLCMacOSNative::pathFileIsRead(value);
        const uint64_t size = readable ? CLCMacOSNative::getFileSize(value) : 0;
        return readable && size != CLCMacOSNative::kNoFileSize && size > 0 ? kDatMsgNone
                                                                           : kDatMsgFileMissing;
    }
    const bool parent = m_strParam == "dir2";
    return CLCMacOSNative::pathDirectoryExists(value, parent) ? kDatMsgNone : kDatMsgFolderMissing;
}
