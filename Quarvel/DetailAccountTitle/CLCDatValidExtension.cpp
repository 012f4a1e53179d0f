#include "CLCDatValidExtension.h"

#include <sstream>

namespace {
// From the last "." to the end, ASCII letters lowered; empty without a ".".
std::string LoweredExtension(const std::string& value) {
    const auto dot = value.rfind('.');
    if (dot == std::string::npos) {
        return {};
    }
    std::string extension = value.substr(dot);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return extension;
}
}  // namespace

CLCDatMessage_t CLCDatValidExtension::_validate(const std::string& value) {
    std::istringstream tokens(m_strParam);
    std::string token;
    bool anyToken = false;
    const std::string extension = LoweredExtension(value);
    while (tokens >> token) {
        anyToken = true;
        if (token == extension) {
            return kDatMsgNone;
        }
    }
    if (!anyToken) {
        RaiseParameterError("CLCDatValidExtension::_validate");
    }
    return value.empty() ? kDatMsgNone : kDatMsgExtension;
}
