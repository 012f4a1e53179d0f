#pragma once

#include <string_view>

#include "CLCValidCalender.h"

// DATETYPE: the whole value has the form YYYY-MM-DD; with the content type "IncludeCalChk" it
// must also name a date that exists.
class CLCValidDateType : public CLCValidCalender {
public:
    bool DoCheckLine(const Row& row, int lineNo) override;
    bool SetDefinition(CLCDOMParser* parser, const std::string& itemId) override;
    std::unique_ptr<CLCValidItem> Clone() const override;

    // Whether the whole value is four digits, "-", two digits, "-", two digits (ASCII).
    static bool HasDateForm(std::string_view value);

private:
    bool m_bCalendarCheck = false;
};
