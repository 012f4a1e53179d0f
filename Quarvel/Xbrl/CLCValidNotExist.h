/*
 * Declares the rule that demands an empty field, with no parameters or state of its own.
 */
#pragma once

#include "CLCValidItem.h"

// NOTEXIST: the value is empty.
class CLCValidNotExist : public CLCValidItem {
public:
    bool DoCheck(std::string_view value) override;
    bool SetDefinition(CLCDOMParser* parser, const std::string& itemId) override;
    std::unique_ptr<CLCValidItem> Clone() const override;
};
