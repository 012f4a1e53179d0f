#pragma once

#include <utility>

#include "CLCDatValidItem.h"

// The path exists as the kind "value" says: "file", "dir1" (a folder) or "dir2" (its folder).
class CLCDatValidExistpath : public CLCDatValidItem {
public:
    CLCDatValidExistpath(int64_t column, CLCDatMessage_t message, std::string param)
        : CLCDatValidItem(column, message), m_strParam(std::move(param)) {}
    CLCDatMessage_t _validate(std::string_view value) override;

private:
    std::string m_strParam;  // value: the path kind
};
