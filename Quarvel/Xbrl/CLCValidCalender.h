#pragma once

#include "CLCValidItem.h"

// CALENDER: the value names a date that exists.
class CLCValidCalender : public CLCValidItem {
public:
    bool DoCheckLine(const Row& row, int lineNo) override;
    bool SetDefinition(CLCDOMParser* parser, const std::string& itemId) override;
    std::unique_ptr<CLCValidItem> Clone() const override;

protected:
    // Checks the value as the field of line lineNo.
    bool DoCheck(std::string_view value, int lineNo) const;
};
