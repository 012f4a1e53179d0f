#pragma once

#include <array>

#include "CLCValidItem.h"

// CHARTYPE: every UTF-16 code unit of the value belongs to one of the allowed classes
// (ALPHABET, NUMBER, UNDERSCORE, HYPHEN, ZENKAKUCHAR). An empty value passes.
class CLCValidCherType : public CLCValidItem {
public:
    CLCValidCherType() : CLCValidItem(Kind::kCharType) {}

    bool DoCheckLine(const Row& row, int lineNo) override;
    bool SetDefinition(CLCDOMParser* parser, const std::string& itemId) override;
    std::unique_ptr<CLCValidItem> Clone() const override;

    bool Passes(std::string_view value) const {
        // The bytes are read in place. An ASCII byte is a UTF-16 unit of its own; every other
        // byte belongs to units past U+007F (ill-formed bytes read as U+FFFD), which only
        // ZENKAKUCHAR admits, so U+FFFD stands for all of them. Whether a value passes does not
        // depend on where it fails, so the bytes are tested without a branch each.
        const auto* bytes = reinterpret_cast<const unsigned char*>(value.data());
        const size_t size = value.size();
        const auto at = [this, bytes](size_t i) { return m_bAllowedByByte[bytes[i]]; };
        if (size < 4) {
            // The first, middle and last bytes are every byte of such a value.
            return size == 0 || (at(0) & at(size / 2) & at(size - 1)) != 0;
        }
        // The last four bytes, then four at a time from the first: the two may overlap.
        unsigned char allowed = at(size - 4) & at(size - 3) & at(size - 2) & at(size - 1);
        for (size_t i = 0; i + 4 <= size; i += 4) {
            allowed &= at(i) & at(i + 1) & at(i + 2) & at(i + 3);
        }
        return allowed != 0;
    }

private:
    bool IsAllowed(char16_t unit) const;

    // Whether each byte passes, filled once the classes are read: an ASCII byte as its own
    // unit, every other byte as U+FFFD (see Passes).
    std::array<unsigned char, 256> m_bAllowedByByte{};

    bool m_bAlphabet = false;
    bool m_bNumber = false;
    bool m_bUnderscore = false;
    bool m_bHyphen = false;
    bool m_bZenkaku = false;
};
