#pragma once

#include "CLCDatXMLDefineNode.h"

// An item of type "Normal". The type names the column's role in the definition; it checks like any
// item.
class CLCDatXMLDefNormal : public CLCDatXMLDefineNode {};
