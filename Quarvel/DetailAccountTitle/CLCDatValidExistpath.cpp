/*
 * Checks a path as the parameter directs; an empty one gets the folder message even for "file".
 */
#include "CLCDatValidExistpath.h"

#include "CLCDatCsvFile.h"
#include "CLCMacOSNative.h"

CLCDatMessage_t CLCDatValidExistpath::_validate(std::string_view cell) {
    const std::string value(cell);
    // The kind is tested first, so a wrong definition raises even when the path is empty.
    if (m_strParam != "file" && m_strParam != "dir1" && m_strParam != "dir2") {
        RaiseParameterError("CLCDatValidExistpath::_validate");
    }
    if (value.empty()) {
        return kDatMsgFolderMissing;
    }
    if (m_strParam == "file") {
        // Existing, readable, not empty, and not too large to be read.
        return CLCDatCsvFile::FileProblem(value) == nullptr ? kDatMsgNone : kDatMsgFileMissing;
    }
    const bool parent = m_strParam == "dir2";
    return CLCMacOSNative::pathDirectoryExists(value, parent) ? kDatMsgNone : kDatMsgFolderMissing;
}
