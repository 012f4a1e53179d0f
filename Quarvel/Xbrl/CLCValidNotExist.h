/*
 * Declares a rule without parameters, whose kind tag lets a rule set run the static Passes on a
 * field without calling DoCheckLine.
 */
#pragma once

#include "CLCValidItem.h"

// NOTEXIST: the value is empty.
class CLCValidNotExist : public CLCValidItem {
public:
    CLCValidNotExist() : CLCValidItem(Kind::kNotExist) {}

    bool DoCheckLine(const Row& row, int lineNo) override;
    bool SetDefinition(CLCDOMParser* parser, const std::string& itemId) override;
    std::unique_ptr<CLCValidItem> Clone() const override;

    static bool Passes(std::string_view value) { return value.empty(); }
};
