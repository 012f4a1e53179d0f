#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "CLCValidItem.h"

// SELECT: the value is one of the listed values.
class CLCValidSelect : public CLCValidItem {
public:
    CLCValidSelect() : CLCValidItem(Kind::kSelect) {}

    bool DoCheckLine(const Row& row, int lineNo) override;
    bool SetDefinition(CLCDOMParser* parser, const std::string& itemId) override;
    std::unique_ptr<CLCValidItem> Clone() const override;

    bool Passes(std::string_view value) const {
        if (value.size() == 1) {  // the common codes are one byte long
            return m_bListedByte[static_cast<unsigned char>(value[0])];
        }
        for (const std::string& listed : m_vecValues) {
            // Most listed values differ in length or in the first byte.
            if (listed.size() == value.size() &&
                (value.empty() || (listed[0] == value[0] && std::string_view(listed) == value))) {
                return true;
            }
        }
        return false;
    }

private:
    std::vector<std::string> m_vecValues;
    // Whether each one-byte value is listed.
    std::array<bool, 256> m_bListedByte{};
};
