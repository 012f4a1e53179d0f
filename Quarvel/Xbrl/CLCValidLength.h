#pragma once

#include <cstdint>

#include "CLCValidItem.h"

// LENGTH: the value's length in UTF-16 code units is at most ("MAX") or exactly ("FIX")
// `length`; any other type fails every value.
class CLCValidLength : public CLCValidItem {
public:
    CLCValidLength() : CLCValidItem(Kind::kLength) {}

    bool DoCheckLine(const Row& row, int lineNo) override;
    bool SetDefinition(CLCDOMParser* parser, const std::string& itemId) override;
    std::unique_ptr<CLCValidItem> Clone() const override;

    bool Passes(std::string_view value) const {
        // Every UTF-16 unit takes at least one byte (an ill-formed byte counts as one unit), so
        // the byte count bounds the length from above and settles most values without counting.
        const auto limit = static_cast<size_t>(m_nLength);
        switch (m_eLengthType) {
            case LengthType::kMax:
                return value.size() <= limit || CountedLength(value) <= m_nLength;
            case LengthType::kFix:
                return value.size() >= limit && CountedLength(value) == m_nLength;
            case LengthType::kOther:
                break;
        }
        return false;
    }

private:
    enum class LengthType : uint8_t { kOther, kMax, kFix };

    static int64_t CountedLength(std::string_view value);

    int m_nLength = 0;
    LengthType m_eLengthType = LengthType::kOther;
};
