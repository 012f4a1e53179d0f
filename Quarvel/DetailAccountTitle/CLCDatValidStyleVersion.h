#pragma once

#include "CLCDatValidItem.h"

// The style version is usable when the definition file it names exists and is readable.
class CLCDatValidStyleVersion : public CLCDatValidItem {
public:
    using CLCDatValidItem::CLCDatValidItem;
    CLCDatMessage_t _validate(std::string_view value) override;

    void SetDefinitionPath(const std::string& path) { m_strPath = path; }

private:
    std::string m_strPath;
};
