#include "CLCDatValidExistdate.h"

// Uses the full-date text of CLCDatValidDate.
