// Counts the records of a Windows-31J CSV text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class OSCsvRecordCounter {
public:
    // Records are separated by CR LF, LF or CR outside double quotes; a line end inside a quoted
    // field belongs to the field. Empty lines are not records. None when the bytes are not
    // valid Windows-31J.
    static std::optional<uint64_t> countWindows31J(const std::string& bytes);
    // The same for a text already decoded.
    static uint64_t countRecords(const std::u16string& text);
};
