#pragma once

#include "CLCDatXMLDefineNode.h"

// An item of type "Kubun". The type names the column's role in the definition; it checks like any
// item.
class CLCDatXMLDefKubun : public CLCDatXMLDefineNode {};
