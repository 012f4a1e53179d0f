/*
 * Checks a number cell against the two bound texts of the definition and remembers the text the
 * cell should hold afterwards. _validate picks integer or decimal comparison through
 * UsesDecimalMode, which a derived class can override, and _updated then hands back the remembered
 * text if it differs from the cell. They must run in that order for the same cell, because they
 * share m_strLastValue. Bad bounds are logged and thrown, while a bad cell only gives a message.
 */
#include "CLCDatValidRange.h"

#include <cstdlib>

#include "CLCDatFailure.h"
#include "CLCLog.h"
#include "CLCMacOSNative.h"

namespace {
constexpr const char* kSourceFile = "DetailAccountTitle/CLCDatValidRange";

[[noreturn]] void RaiseBadBounds(const char* message) {
    CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDatValidRange::_validate", message);
    throw CLCDatFailure{};
}

// The fraction of a decimal text: "0." followed by the digits after its first ".".
double FractionOf(const std::string& text) {
    const auto dot = text.find('.');
    if (dot == std::string::npos || dot + 1 >= text.size()) {
        return 0.0;
    }
    return std::atof(("0." + text.substr(dot + 1)).c_str());
}
}  // namespace

bool CLCDatValidRange::UsesDecimalMode(const std::string& value) const {
    return value.find('.') != std::string::npos;
}

CLCDatMessage_t CLCDatValidRange::_validate(std::string_view cell) {
    const std::string value(cell);
    // Missing bounds raise even for an empty cell; their content is checked only once a cell has
    // text.
    if (m_strMin.empty() || m_strMax.empty()) {
        RaiseBadBounds("定義体パラメータ指定エラー。");
    }
    // Set before the checks so that a refused or empty cell compares equal in _updated and is left
    // as it is.
    m_strLastValue = value;
    if (value.empty()) {
        return kDatMsgNone;
    }
    const CLCDatMessage_t result =
        UsesDecimalMode(value) ? CheckDecimals(value) : CheckIntegers(value);
    // "+5" is remembered as "5"; the size test keeps a lone "+" from becoming empty text.
    if (result == kDatMsgNone && value.size() >= 2 && value.front() == '+') {
        m_strLastValue = value.substr(1);
    }
    return result;
}

CLCDatMessage_t CLCDatValidRange::CheckIntegers(const std::string& value) const {
    if (CLCMacOSNative::isNumberString(m_strMin, false) != 0 ||
        CLCMacOSNative::isNumberString(m_strMax, false) != 0) {
        RaiseBadBounds("定義体パラメータ指定エラー。");
    }
    // Must come before atoll, which would read "12a" as 12.
    if (CLCMacOSNative::isNumberString(value, false) != 0) {
        return kDatMsgBadValue;
    }
    const long long min = std::atoll(m_strMin.c_str());
    const long long max = std::atoll(m_strMax.c_str());
    if (min > max) {
        RaiseBadBounds("定義体パラメータ指定エラー。(min > max)");
    }
    const long long number = std::atoll(value.c_str());
    return min <= number && number <= max ? kDatMsgNone : kDatMsgBadValue;
}

CLCDatMessage_t CLCDatValidRange::CheckDecimals(const std::string& value) const {
    if (CLCMacOSNative::isNumberString(m_strMin, false) != 0 ||
        CLCMacOSNative::isNumberString(m_strMax, false) != 0) {
        RaiseBadBounds("定義体パラメータ指定エラー。");
    }
    if (CLCMacOSNative::isNumberString(value, false) != 0) {
        return kDatMsgBadValue;
    }
    if (CompareDouble(m_strMin, m_strMax) == 2) {
        RaiseBadBounds("定義体パラメータ指定エラー。(min > max)");
    }
    const bool belowMin = CompareDouble(value, m_strMin) == 1;
    const bool aboveMax = CompareDouble(value, m_strMax) == 2;
    return belowMin || aboveMax ? kDatMsgBadValue : kDatMsgNone;
}

bool CLCDatValidRange::_updated(std::string& out, std::string_view value) {
    if (m_strLastValue == value) {
        return false;
    }
    out = m_strLastValue;
    return true;
}

// Compares as doubles first and goes to the texts on a tie, as a double cannot hold all digits of
// a long number. "9007199254740993.0" and "9007199254740992.0" read as the same double, but their
// integer parts differ, so the result is 2.
int CLCDatValidRange::CompareDouble(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) {
        return -1;
    }
    const double x = std::atof(a.c_str());
    const double y = std::atof(b.c_str());
    if (x != y) {
        return x < y ? 1 : 2;
    }
    const long long integerA = std::atoll(a.substr(0, a.find('.')).c_str());
    const long long integerB = std::atoll(b.substr(0, b.find('.')).c_str());
    if (integerA != integerB) {
        return integerA < integerB ? 1 : 2;
    }
    const double fractionA = FractionOf(a);
    const double fractionB = FractionOf(b);
    if (fractionA == fractionB) {
        return 0;
    }
    const bool aLarger = fractionA > fractionB;
    if (integerA >= 0) {
        return aLarger ? 2 : 1;
    }
    // Below zero a larger fraction means a smaller number, as -3.7 is less than -3.2.
    return aLarger ? 1 : 2;
}
