/*
 * Sets the blank state a call returns when no result gets copied in.
 */
#include "CLICsvConvResultXML.h"

void CLICsvConvResultXML::initialize() {
    Result.clear();
    DetailErrorInfo.clear();
    Conformity = 0;
}
