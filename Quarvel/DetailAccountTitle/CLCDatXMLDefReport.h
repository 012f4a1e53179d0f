#pragma once

#include "CLCDatXMLDefineNode.h"

// The root node of one report: its report id and format kind code; its children are the items.
class CLCDatXMLDefReport : public CLCDatXMLDefineNode {
public:
    using CLCDatXMLDefineNode::Initialize;
    void Initialize(const std::string& name, const std::string& id);
};
