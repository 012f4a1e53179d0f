#pragma once

#include "CLCValidItem.h"

// LENGTH: the value's length in UTF-16 code units is at most ("MAX") or exactly ("FIX")
// `length`; any other type fails every value.
class CLCValidLength : public CLCValidItem {
public:
    bool DoCheck(std::string_view value) override;
    bool SetDefinition(CLCDOMParser* parser, const std::string& itemId) override;
    std::unique_ptr<CLCValidItem> Clone() const override;

private:
    int m_nLength = 0;
    std::string m_strLengthType;
};
