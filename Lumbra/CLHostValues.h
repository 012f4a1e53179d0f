// Conversions between the data file's values and the host's plain values, and the texts of
// errors and exceptions in log lines.
#pragma once

#include <exception>
#include <optional>
#include <string>

#include "CLAppGroupsOperation.h"

class CLHostValues {
public:
    // The text of a stored value; none when absent or not a text.
    static std::optional<std::string> optionalText(const std::optional<CLPlistValue>& value);
    // The same, with "" for none.
    static std::string text(const std::optional<CLPlistValue>& value);
    // A key of a dictionary read from the data file, or none.
    static std::optional<CLPlistValue> member(const CLPlistValue& dictionary,
                                              const std::string& key);
    // The integer value of a stored number or text: for a text its leading decimal number
    // (white space skipped, optional sign), 0 when there is none.
    static long integerValue(const std::optional<CLPlistValue>& value);
    // "%ld"
    static std::string decimal(long value);

    // How an error appears in a log line's "(%@)".
    static std::string describe(const std::optional<CLStoreError>& error);
    // The name of an exception's type, for the "(%@:%@)" of a log line.
    static std::string exceptionName(const std::exception& exception);
};
