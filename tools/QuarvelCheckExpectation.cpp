/*
 * Words in Japanese what a column accepts and why a given value is refused, both from the checks
 * held in a QuarvelCheckColumn. Gather first folds the checks into one Rules value, so that a
 * sentence can combine facts from several checks. TextOf turns the rules into the expectation,
 * while Failure explains one check at a time and takes limits and choices from the same rules.
 * Expected and Reason each gather afresh and keep nothing between calls. The checks belong to the
 * definition, which must still be alive when either is called.
 */
#include "QuarvelCheckExpectation.h"

#include <cstdlib>
#include <set>
#include <vector>

#include "DetailAccountTitle/CLCDatValidItem.h"
#include "QuarvelCheckText.h"

namespace {

// What the checks of a column say, gathered from their ids and parameters.
struct Rules {
    bool bRequired = false;
    bool bConditional = false;  // required unless another column names it
    bool bEmpty = false;
    bool bDigits = false;  // alnum
    bool bAmount = false;  // number
    bool bDecimal = false;
    bool bFullWidth = false;
    std::size_t nFixedBytes = 0;
    // Kept as text because the dot separates two limits, one for the integer part and one for the
    // fraction.
    std::string strMaxBytes;  // "16", "2.3"
    std::size_t nMaxChars = 0;
    std::string strChoices;  // "1 2 3"
    std::string strMin;
    std::string strMax;
};

// Flags are only ever switched on, while for parameters such as the limits a later check of the
// same kind replaces an earlier one.
Rules Gather(const QuarvelCheckColumn& column) {
    Rules rules;
    for (const CLCDatValidItem* check : column.vecChecks) {
        const std::string& id = check->GetId();
        if (id == "exist") {
            rules.bRequired = true;
            // One conditional check is enough: together with an unconditional one the column is
            // still worded as conditionally required.
            rules.bConditional = rules.bConditional || check->HasConditions();
        } else if (id == "empty") {
            rules.bEmpty = true;
        } else if (id == "alnum") {
            rules.bDigits = true;
        } else if (id == "number") {
            rules.bAmount = true;
        } else if (id == "decimal") {
            rules.bDecimal = true;
        } else if (id == "multibyte") {
            rules.bFullWidth = true;
        } else if (id == "length") {
            // A length check with a value fixes the length; without one its maximum is an upper
            // limit, used by AmountText.
            if (!check->GetValue().empty()) {
                rules.nFixedBytes = std::strtoull(check->GetValue().c_str(), nullptr, 10);
            } else {
                rules.strMaxBytes = check->GetMax();
            }
        } else if (id == "charlength") {
            rules.nMaxChars = std::strtoull(check->GetMax().c_str(), nullptr, 10);
        } else if (id == "contain") {
            rules.strChoices = check->GetValue();
        } else if (id == "range" || id == "range2") {
            rules.strMin = check->GetMin();
            rules.strMax = check->GetMax();
        }
    }
    return rules;
}

std::string Digits(std::size_t count) {
    return std::to_string(count);
}

std::string DateText(const QuarvelCheckColumn& column) {
    // Tested from the longest down; whatever is shorter than three columns gets the era and year
    // wording.
    if (column.nDateColumns >= 4) {
        return "元号コード(1〜5)・年・月・日の4列、例 5,06,04,01 = 令和6年4月1日";
    }
    if (column.nDateColumns == 3) {
        return "元号コード(1〜5)・年・月の3列、例 5,06,04 = 令和6年4月";
    }
    return "元号コード(1〜5)・年の2列、例 5,06 = 令和6年";
}

std::string AmountText(const Rules& rules) {
    const std::string& spec = rules.strMaxBytes;
    std::string text;
    if (rules.bDecimal) {
        text = "半角数字（小数点.可）";
        const auto dot = spec.find('.');
        if (dot != std::string::npos) {
            // For "2.3", atol stops at the dot and gives 2, so the text allows 1 integer digit
            // and, from the part after the dot, 3 decimals.
            const long integer = std::atol(spec.c_str()) - 1;
            text += "、整数部" + std::to_string(integer) + "桁・小数部" + spec.substr(dot + 1) +
                    "桁まで";
        }
    } else {
        // No limit becomes 0, which leaves the digit count out. A limit of 16 is worded as 15
        // digits, while other limits appear as they are, 10 as 10.
        const long limit = spec.empty() ? 0 : std::atol(spec.c_str());
        text = "半角数字";
        if (limit == 16) {
            text += "15桁まで";
        } else if (limit > 0) {
            text += std::to_string(limit) + "桁まで";
        }
        text += "、負数は先頭に-";
    }
    // One bound is enough for the range to be written; the missing side stays blank, as in "1〜".
    if (!rules.strMin.empty() || !rules.strMax.empty()) {
        text += "、" + rules.strMin + "〜" + rules.strMax;
    }
    return text + (rules.bDecimal ? "、例 0.5" : "、例 1500000");
}

std::string TextOf(const QuarvelCheckColumn& column, const Rules& rules) {
    // The order of the cases decides the wording: a date part is described as the whole date
    // whatever its checks say, and a column that must be blank needs no format. Both return before
    // the required mark is added.
    if (column.nDateColumns > 0) {
        return DateText(column);
    }
    if (rules.bEmpty) {
        return "空欄（この行では何も書かない）";
    }
    std::string text;
    // Choices come before the digit rules, because a list of allowed values says more than the
    // number of digits.
    if (!rules.strChoices.empty()) {
        text = "次のいずれか: " + rules.strChoices;
    } else if (rules.bAmount || rules.bDecimal) {
        text = AmountText(rules);
    } else if (rules.bDigits && rules.nFixedBytes > 0) {
        text = "半角数字" + Digits(rules.nFixedBytes) + "桁";
        // Tested before the code width, so a column with this name gets the hint about the leading
        // T even if it also has a width.
        if (column.strName.find("登録番号") != std::string::npos) {
            text += "（先頭のTは不要）";
        } else if (column.nCodeWidth > 0) {
            text += "（先頭の0も書く）";
        }
    } else if (rules.bDigits) {
        text = "半角数字";
    } else if (rules.bFullWidth) {
        text = "全角文字";
        if (rules.nMaxChars > 0) {
            text += Digits(rules.nMaxChars) + "文字まで";
        }
        text += "（半角の英数字・カナ・記号は不可）";
    } else if (rules.nMaxChars > 0) {
        text = Digits(rules.nMaxChars) + "文字まで";
    }
    // The mark is put in front, giving "必須、半角数字2桁"; when no check describes a format it stands
    // alone.
    if (rules.bRequired) {
        const char* required = rules.bConditional ? "条件により必須" : "必須";
        text = text.empty() ? required : std::string(required) + "、" + text;
    }
    return text;
}

// The UTF-8 characters of a text, one string each.
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> characters;
    for (std::size_t i = 0; i < text.size();) {
        // The lead byte tells the length of the character. Nothing is validated, but each step
        // advances by at least one byte and substr stops at the end of the text, so malformed or
        // cut-off input still ends the loop.
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        characters.push_back(text.substr(i, length));
        i += length;
    }
    return characters;
}

// Each distinct character of `value` that `bad` picks, as 「a」「b」.
template <typename Predicate>
std::string Listed(const std::string& value, Predicate bad) {
    std::set<std::string> seen;
    std::string listed;
    for (const std::string& character : Characters(value)) {
        // Insertion is tried only for characters that are picked, and its result filters repeats:
        // listing non-digits of "1b2ab" gives 「b」「a」, in order of first appearance.
        if (bad(character) && seen.insert(character).second) {
            listed += "「" + QuarvelCheckText::Shown(character) + "」";
        }
    }
    return listed;
}

bool IsDigit(const std::string& character) {
    // The size test keeps out full-width digits, which take several bytes in UTF-8.
    return character.size() == 1 && character[0] >= '0' && character[0] <= '9';
}

// Half-width: ASCII and the half-width katakana block (U+FF61 to U+FF9F).
bool IsHalfWidth(const std::string& character) {
    if (character.size() == 1) {
        return true;
    }
    if (character.size() != 3) {
        return false;
    }
    const auto b1 = static_cast<unsigned char>(character[1]);
    const auto b2 = static_cast<unsigned char>(character[2]);
    // Decodes a three-byte character, with 0xF000 standing for the lead byte 0xEF that the return
    // line then requires. EF BD B1 gives 0xFF71, inside the block.
    const unsigned code = 0xF000u | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
    return static_cast<unsigned char>(character[0]) == 0xEF && code >= 0xFF61 && code <= 0xFF9F;
}

std::string NonDigits(const std::string& value, bool signAllowed) {
    // Only one leading minus is taken off, so a second one is listed as a wrong character.
    const std::string body =
        signAllowed && !value.empty() && value[0] == '-' ? value.substr(1) : value;
    // A T followed by digits alone gets its own hint; with other characters in the text, the T is
    // listed among them.
    if (body.size() > 1 && body[0] == 'T' &&
        body.find_first_not_of("0123456789", 1) == std::string::npos) {
        return "先頭の「T」は不要";
    }
    const std::string listed = Listed(body, [](const std::string& c) { return !IsDigit(c); });
    // An empty list means there was nothing wrong to point at, as with an empty body, so the
    // missing digits are named instead.
    return listed.empty() ? "数字がない" : "数字以外の文字" + listed;
}

// Why one check fails `value`; empty when it passes or cannot judge a value alone.
std::string Failure(CLCDatValidItem& check, const Rules& rules, const std::string& value) {
    const std::string& id = check.GetId();
    static const std::set<std::string> kAlone = {"alnum",     "number", "decimal",
                                                 "multibyte", "length", "charlength",
                                                 "contain",   "empty",  "range"};
    // Ids outside the set, such as range2, give no reason. The exception is an unconditional exist
    // check, which a blank value fails plainly.
    if (kAlone.count(id) == 0) {
        const bool required = id == "exist" && !check.HasConditions();
        return required && value.empty() ? "空欄（入力が必要）" : std::string();
    }
    // A return of 0 means the value passes. A check that throws counts as unable to judge, so
    // Reason moves on to the next one.
    try {
        if (check._validate(value) == 0) {
            return {};
        }
    } catch (...) {
        return {};
    }
    // From here on the value has failed, and the id only selects the wording.
    if (id == "alnum") {
        return NonDigits(value, false);
    }
    if (id == "number") {
        // A lone minus is caught first because NonDigits would strip it and report just the
        // missing digits.
        return value == "-" ? "符号だけで数字がない" : NonDigits(value, true);
    }
    if (id == "decimal") {
        return "数字と小数点.以外の文字、または小数点の位置" +
               Listed(value, [](const std::string& c) { return !IsDigit(c) && c != "."; });
    }
    if (id == "multibyte") {
        return "半角の文字" + Listed(value, IsHalfWidth);
    }
    if (id == "length") {
        // Without a fixed length, the limit is borrowed from AmountText up to its first comma: a
        // maximum of 16 on a non-decimal column gives "半角数字15桁まで".
        return Digits(value.size()) + "桁（この列は" +
               (rules.nFixedBytes > 0 ? Digits(rules.nFixedBytes) + "桁"
                                      : AmountText(rules).substr(0, AmountText(rules).find("、"))) +
               "）";
    }
    if (id == "charlength") {
        return Digits(QuarvelCheckText::CharacterCount(value)) + "文字（この列は" +
               Digits(rules.nMaxChars) + "文字まで）";
    }
    if (id == "contain") {
        return "選べる値（" + rules.strChoices + "）にない";
    }
    if (id == "empty") {
        return "この行では空欄にする";
    }
    // Only "range" is left of the ids in the set, so its bounds are used without a test.
    return "範囲（" + rules.strMin + "〜" + rules.strMax + "）の外";
}

}  // namespace

std::string QuarvelCheckExpectation::Expected(const QuarvelCheckColumn& column) {
    const std::string text = TextOf(column, Gather(column));
    // A column whose checks yield no text gives an empty result, not its bare name followed by a
    // colon.
    if (text.empty()) {
        return {};
    }
    return column.strName.empty() ? text : column.strName + ": " + text;
}

std::string QuarvelCheckExpectation::Reason(const QuarvelCheckColumn& column,
                                            const std::string& value) {
    const Rules rules = Gather(column);
    // Checks are tried in the order the definition gave them, and the first one with an
    // explanation decides the reason.
    for (CLCDatValidItem* check : column.vecChecks) {
        const std::string why = Failure(*check, rules, value);
        if (!why.empty()) {
            return "\"" + QuarvelCheckText::Shown(value) + "\": " + why;
        }
    }
    return {};
}
