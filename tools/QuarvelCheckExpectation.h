// quarvel-check: what a column expects, in the preparer's words (Japanese), from the form's
// definition - its kind, width and an example - and why a value fails it.
#pragma once

#include <string>

#include "QuarvelCheckDefinition.h"

class QuarvelCheckExpectation {
public:
    // "金額: 半角数字15桁まで、負数は先頭に-"; empty when the definition says nothing about the
    // column.
    static std::string Expected(const QuarvelCheckColumn& column);

    // Why `value` fails the column's checks, as "\"2800000円\": 数字以外の文字「円」"; empty when
    // every check that looks at the value alone passes (the fault lies between columns or rows).
    static std::string Reason(const QuarvelCheckColumn& column, const std::string& value);
};
