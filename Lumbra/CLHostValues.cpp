/*
 * Turns optional stored values into plain text and integers, with none, "" or 0 standing for a
 * value that is absent or of an unsuitable type. member returns the same optional type that the
 * converters take, so a lookup can be passed straight into a conversion without a check in
 * between.
 */
#include "CLHostValues.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "CLPlatformLog.h"

std::optional<std::string> CLHostValues::optionalText(const std::optional<CLPlistValue>& value) {
    if (value && value->is_string()) {
        return value->get<std::string>();
    }
    return std::nullopt;
}

std::string CLHostValues::text(const std::optional<CLPlistValue>& value) {
    return optionalText(value).value_or("");
}

std::optional<CLPlistValue> CLHostValues::member(const CLPlistValue& dictionary,
                                                 const std::string& key) {
    if (!dictionary.is_object()) {
        return std::nullopt;
    }
    const auto found = dictionary.find(key);
    if (found == dictionary.end()) {
        return std::nullopt;
    }
    // The value is copied out, so it stays usable after the dictionary is gone.
    return *found;
}

long CLHostValues::integerValue(const std::optional<CLPlistValue>& value) {
    if (!value) {
        return 0;
    }
    // A stored true counts as 1 and false as 0.
    if (value->is_boolean()) {
        return value->get<bool>() ? 1 : 0;
    }
    if (value->is_number_integer()) {
        return value->get<long>();
    }
    if (value->is_number_float()) {
        // Converting a double outside the range of long is undefined, so NaN and both ends are
        // handled before the cast. The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
        const double number = value->get<double>();
        if (std::isnan(number)) {
            return 0;
        }
        if (number >= static_cast<double>(LONG_MAX)) {
            return LONG_MAX;
        }
        return number <= static_cast<double>(LONG_MIN) ? LONG_MIN : static_cast<long>(number);
    }
    if (!value->is_string()) {
        return 0;
    }
    // strtol skips leading white space, takes an optional sign and stops at the first
    // non-digit; out-of-range numbers saturate.
    const std::string text = value->get<std::string>();
    errno = 0;
    // " -12.7" gives -12 and "abc" gives 0.
    return std::strtol(text.c_str(), nullptr, 10);
}

std::string CLHostValues::decimal(long value) {
    return std::to_string(value);
}

std::string CLHostValues::describe(const std::optional<CLStoreError>& error) {
    return CLStoreError::describe(error);
}

std::string CLHostValues::exceptionName(const std::exception& exception) {
    return CLExceptionName(exception);
}
