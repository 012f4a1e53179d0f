#include "CLCValidLength.h"

#include <cstdlib>

#include "CLCMacOSNative.h"

bool CLCValidLength::SetDefinition(CLCDOMParser* parser, const std::string& itemId) {
    if (!SetCommonInfo(parser, itemId)) {
        return false;
    }
    ForEachContent(parser, true, [this](CLCDOMParser* content) {
        m_nLength = std::atoi(content->GetAttribute("length").c_str());
        m_strLengthType = content->GetAttribute("type");
    });
    return true;
}

bool CLCValidLength::DoCheck(const std::string& value) {
    const int64_t length = CLCMacOSNative::getCharacterLength(value);
    bool passes = false;
    if (m_strLengthType == "MAX") {
        passes = length <= m_nLength;
    } else if (m_strLengthType == "FIX") {
        passes = length == m_nLength;
    }
    if (passes) {
        return true;
    }
    return ReportFailure("Xbrl/CLCValidLength", __LINE__, "CLCValidLength::DoCheck",
                         "値が有効な桁数を超えています。");
}
