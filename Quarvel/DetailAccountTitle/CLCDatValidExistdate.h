#pragma once

#include "CLCDatValidDate.h"

// A full era date: era code, year, month, day.
class CLCDatValidExistdate : public CLCDatValidDate {
public:
    CLCDatValidExistdate(int64_t column, CLCDatMessage_t message)
        : CLCDatValidDate(column, message, kFullDate) {}
};
