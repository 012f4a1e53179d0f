/*
 * Turns `valid` elements of the check definition into rule objects and holds the work that the
 * rules share. CreateValidItem picks the class by the `id` attribute and lets the new rule read
 * its own definition, for which the rules call SetCommonInfo first and then read their parameters.
 * While checking, ReportFailure is the common way out of a failed check: it records the entry and
 * hands back the flag that tells the rule set whether to go on.
 */
#include "CLCValidItem.h"

#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "CLCLog.h"
#include "CLCPublicFunction.h"
#include "CLCUtility.h"
#include "CLCValidCalender.h"
#include "CLCValidCherType.h"
#include "CLCValidCompare.h"
#include "CLCValidDateType.h"
#include "CLCValidElementsCount.h"
#include "CLCValidExclusive.h"
#include "CLCValidExist.h"
#include "CLCValidKorinString.h"
#include "CLCValidLength.h"
#include "CLCValidNotExist.h"
#include "CLCValidRange.h"
#include "CLCValidSelect.h"
#include "CLCValidUnique.h"
#include "CLCXbrlDefine.h"

namespace {
// The match is exact, case included, and an unknown name gives null, which the caller reports. A
// new kind of rule needs a branch here.
std::unique_ptr<CLCValidItem> MakeRule(const std::string& kind) {
    if (kind == "ELEMENTSCOUNT")
        return std::make_unique<CLCValidElementsCount>();
    if (kind == "LENGTH")
        return std::make_unique<CLCValidLength>();
    if (kind == "CHARTYPE")
        return std::make_unique<CLCValidCherType>();
    if (kind == "UNIQUE")
        return std::make_unique<CLCValidUnique>();
    if (kind == "EXIST")
        return std::make_unique<CLCValidExist>();
    if (kind == "SELECT")
        return std::make_unique<CLCValidSelect>();
    if (kind == "EXCLUSIVE")
        return std::make_unique<CLCValidExclusive>();
    if (kind == "CALENDER")
        return std::make_unique<CLCValidCalender>();
    if (kind == "COMPARE")
        return std::make_unique<CLCValidCompare>();
    if (kind == "RANGE")
        return std::make_unique<CLCValidRange>();
    if (kind == "NOTEXIST")
        return std::make_unique<CLCValidNotExist>();
    if (kind == "KORINSTRING")
        return std::make_unique<CLCValidKorinString>();
    if (kind == "DATETYPE")
        return std::make_unique<CLCValidDateType>();
    return nullptr;
}
}  // namespace

std::unique_ptr<CLCValidItem> CLCValidItem::CreateValidItem(CLCDOMParser* parser,
                                                            const std::string& itemId) {
    auto rule = MakeRule(parser->GetAttribute("id"));
    if (!rule) {
        CLCUtility::AddOtherExceptionErrorInfo();
        CLCLog::OutputLog("Xbrl/CLCValidItem", __LINE__, "CLCValidItem::CreateValidItem",
                          xbrl::kUnexpectedError);
        return nullptr;
    }
    // A definition that cannot be read drops the half-filled rule. No generic error is added on
    // this path, unlike for an unknown kind.
    if (!rule->SetDefinition(parser, itemId)) {
        return nullptr;
    }
    return rule;
}

bool CLCValidItem::SetCommonInfo(CLCDOMParser* parser, const std::string& itemId) {
    if (parser == nullptr) {
        return false;
    }
    m_strItemId = itemId;
    m_strColumn = parser->GetAttribute("column");
    // A column written as "3" gives index 2, while m_strColumn keeps the "3" for the error
    // entries.
    if (!ReadColumnIdx(parser, "column", m_nColumnIdx)) {
        return false;
    }
    m_strErrorCode = parser->GetAttribute("errorMsg");
    // Only the exact text "TRUE" sets a flag; "true" or an absent attribute leaves it false.
    m_bContinue = parser->GetAttribute("continue") == "TRUE";
    m_bOutputRow = parser->GetAttribute("outputRow") == "TRUE";
    return true;
}

void CLCValidItem::ThrowNoField() {
    throw std::out_of_range("the row has no field at the rule's column");
}

bool CLCValidItem::ReadNumber(CLCDOMParser* parser, const char* name, int64_t min, int64_t max,
                              int& value) {
    const std::optional<int64_t> number =
        CLCPublicFunction::ParseDecimal(parser->GetAttribute(name), min, max);
    if (!number) {
        CLCLog::OutputLog("Xbrl/CLCValidItem", __LINE__, "CLCValidItem::ReadNumber",
                          (std::string("数値属性が正しくありません: ") + name).c_str());
        return false;
    }
    // The cast keeps the value as long as the caller's min and max fit an int.
    value = static_cast<int>(*number);
    return true;
}

bool CLCValidItem::ReadColumnIdx(CLCDOMParser* parser, const char* name, int& columnIdx) {
    int column = 0;
    if (!ReadNumber(parser, name, 0, std::numeric_limits<int>::max(), column)) {
        return false;
    }
    // An absent attribute reads 0 and becomes -1, so a rule that uses it makes FieldAt throw.
    columnIdx = column - 1;
    return true;
}

bool CLCValidItem::ReportFailure(int lineNo, const char* source, int64_t line, const char* function,
                                 const char* message) const {
    // lineNo is the line of the CSV file, for the entry; `line` is the source line, for the log.
    CLCUtility::AddCsvErrorInfo(lineNo, m_strColumn, m_strErrorCode);
    CLCLog::OutputLog(source, line, function, message);
    return m_bContinue;
}
