// Fuzzes the data file's property-list codec: any bytes are read; a value that reads is written
// and must read back as the same value, and nothing ends the process.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CLPlistFile.h"

namespace {

using json = nlohmann::json;

// Reals travel as decimal text: equal within the text's precision.
bool sameValue(const json& a, const json& b) {
    if (a.is_number_float() && b.is_number_float()) {
        const double x = a.get<double>();
        const double y = b.get<double>();
        return x == y || (std::isnan(x) && std::isnan(y)) ||
               std::fabs(x - y) <= 1e-9 * std::max(std::fabs(x), std::fabs(y));
    }
    if (a.type() != b.type() || a.size() != b.size())
        return a == b;
    if (a.is_array()) {
        for (size_t i = 0; i < a.size(); ++i) {
            if (!sameValue(a[i], b[i]))
                return false;
        }
        return true;
    }
    if (a.is_object()) {
        for (const auto& [key, value] : a.items()) {
            if (!b.contains(key) || !sameValue(value, b.at(key)))
                return false;
        }
        return true;
    }
    return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto value = CLPlistFile::parse(bytes);
    if (!value)
        return 0;
    const std::string xml = CLPlistFile::toXml(*value);
    if (xml.empty())
        return 0;  // refused on purpose (a NUL in a text)
    const auto again = CLPlistFile::parse(xml);
    if (!again || !sameValue(*value, *again))
        std::abort();
    return 0;
}
