/*
 * Measures a field with CLCMacOSNative::getCharacterLength and compares the result with the length
 * from the definition, either as an upper limit or as an exact size.
 */
#include "CLCValidLength.h"

#include <cstdlib>
#include <limits>

#include "CLCPublicFunction.h"

#include "CLCMacOSNative.h"

std::unique_ptr<CLCValidItem> CLCValidLength::Clone() const {
    return std::make_unique<CLCValidLength>(*this);
}

bool CLCValidLength::SetDefinition(CLCDOMParser* parser, const std::string& itemId) {
    if (!SetCommonInfo(parser, itemId)) {
        return false;
    }
    return ForEachContent(parser, true, [this](CLCDOMParser* content) {
        m_strLengthType = content->GetAttribute("type");
        return ReadNumber(content, "length", 0, std::numeric_limits<int>::max(), m_nLength);
    });
}

bool CLCValidLength::DoCheck(std::string_view value) {
    const int64_t length = CLCMacOSNative::getCharacterLength(value);
    // Starting from false makes an unknown or unset type fail. With a length of 5, a value of 4
    // units passes MAX but fails FIX.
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
