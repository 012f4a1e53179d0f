#include "CLCDOMParser.h"

#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/SecurityManager.hpp>

class CLCLocalEntityResolver {};

CLCDOMParser::CLCDOMParser() = default;
CLCDOMParser::~CLCDOMParser() = default;
bool CLCDOMParser::Initialize() {
    return false;
}
void CLCDOMParser::Terminate() {}
bool CLCDOMParser::Parse(const char*, const char*, const char*) {
    return false;
}
bool CLCDOMParser::Parse(const char*) {
    return false;
}
int CLCDOMParser::MoveRoot() {
    return -1;
}
int CLCDOMParser::MoveFirstChild() {
    return -1;
}
int CLCDOMParser::MoveNextSibling() {
    return -1;
}
int CLCDOMParser::MoveParent() {
    return -1;
}
bool CLCDOMParser::HasChild() {
    return false;
}
std::string CLCDOMParser::GetNodeName() {
    return {};
}
std::string CLCDOMParser::GetAttribute(const char*) {
    return {};
}
bool CLCDOMParser::ParseSource(const char*, const char*, const char*, const char*) {
    return false;
}
