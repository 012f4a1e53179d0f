/*
 * Reads the limit and its type from the definition and fails a field whose length Passes refuses.
 * CountedLength is called only when the byte count leaves the answer open.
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
    // Only the first child element is looked at. Without a `content` there the definition still
    // succeeds, but the type stays kOther and every value fails.
    return ForEachContent(parser, true, [this](CLCDOMParser* content) {
        const std::string type = content->GetAttribute("type");
        m_eLengthType = type == "MAX"   ? LengthType::kMax
                        : type == "FIX" ? LengthType::kFix
                                        : LengthType::kOther;
        return ReadNumber(content, "length", 0, std::numeric_limits<int>::max(), m_nLength);
    });
}

int64_t CLCValidLength::CountedLength(std::string_view value) {
    return CLCMacOSNative::getCharacterLength(value);
}

bool CLCValidLength::DoCheckLine(const Row& row, int lineNo) {
    if (Passes(FieldAt(row, m_nColumnIdx))) {
        return true;
    }
    return ReportFailure(lineNo, "Xbrl/CLCValidLength", __LINE__, "CLCValidLength::DoCheck",
                         "値が有効な桁数を超えています。");
}
