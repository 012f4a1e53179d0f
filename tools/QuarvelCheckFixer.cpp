#include "QuarvelCheckFixer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <regex>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "QuarvelCheckBatch.h"
#include "QuarvelCheckFile.h"
#include "QuarvelCheckNames.h"
#include "QuarvelCheckText.h"

namespace fs = std::filesystem;

namespace {

bool IsHalfwidthKatakana(UChar32 c) {
    return c >= 0xFF61 && c <= 0xFF9F;
}

std::string ToUtf8(const icu::UnicodeString& text) {
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

// Replaces every occurrence of a map's keys in one pass over the text: each position is looked at
// once, whatever the number of replacements.
std::string Replaced(std::string_view text,
                     const std::vector<std::pair<std::string, std::string>>& map) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto match = std::find_if(map.begin(), map.end(), [&](const auto& pair) {
            return text.substr(at, pair.first.size()) == pair.first;
        });
        if (match == map.end()) {
            result += text[at++];
        } else {
            result += match->second;
            at += match->first.size();
        }
    }
    return result;
}

const std::vector<std::pair<std::string, std::string>>& FullwidthDigits() {
    static const std::vector<std::pair<std::string, std::string>> kMap = {
        {"０", "0"}, {"１", "1"}, {"２", "2"}, {"３", "3"}, {"４", "4"}, {"５", "5"}, {"６", "6"},
        {"７", "7"}, {"８", "8"}, {"９", "9"}, {"－", "-"}, {"−", "-"},  {"＋", "+"}};
    return kMap;
}

bool Special(const std::string& value) {
    return value.find_first_of(",\"\r\n") != std::string::npos;
}

// The field as written for a new value: quoted only when it was and still needs to be.
std::string RawFor(const QuarvelCheckCsv::Field& field, const std::string& value) {
    return field.bQuoted && Special(value) ? "\"" + value + "\"" : value;
}

std::string FieldValue(const QuarvelCheckCsv::Record& record, std::size_t index) {
    return index < record.vecFields.size() ? std::string(record.vecFields[index].strValue)
                                           : std::string();
}

void PrintLineEndChanges(const std::vector<std::size_t>& lines, std::ostream& report) {
    // Runs of lines, so that a file saved with LF line ends gives one line of report.
    for (std::size_t i = 0; i < lines.size();) {
        std::size_t j = i;
        while (j + 1 < lines.size() && lines[j + 1] == lines[j] + 1) {
            ++j;
        }
        if (i == j) {
            report << "  line " << lines[i];
        } else {
            report << "  lines " << lines[i] << "-" << lines[j];
        }
        report << ": line end → CR LF\n";
        i = j + 1;
    }
}

const char* EncodingName(QuarvelCheckCsv::Encoding encoding) {
    switch (encoding) {
        case QuarvelCheckCsv::Encoding::kUtf8:
            return "UTF-8";
        case QuarvelCheckCsv::Encoding::kUtf8WithBom:
            return "UTF-8 with byte order mark";
        case QuarvelCheckCsv::Encoding::kWindows31j:
            break;
    }
    return "Windows-31J";
}

}  // namespace

std::string QuarvelCheckFixer::HalfwidthKatakanaToFullwidth(const std::string& value) {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(value);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status)) {
        return value;
    }
    icu::UnicodeString result;
    bool changed = false;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        if (!IsHalfwidthKatakana(c)) {
            result.append(c);
            i += U16_LENGTH(c);
            continue;
        }
        // A run at once, so that a sound mark joins the kana before it (ｶﾞ → ガ).
        int32_t end = i;
        while (end < text.length() && IsHalfwidthKatakana(text.char32At(end))) {
            ++end;
        }
        icu::UnicodeString run = nfkc->normalize(text.tempSubStringBetween(i, end), status);
        // A sound mark with nothing to join stays a mark of its own.
        run.findAndReplace(icu::UnicodeString(static_cast<UChar32>(0x3099)),
                           icu::UnicodeString(static_cast<UChar32>(0x309B)));
        run.findAndReplace(icu::UnicodeString(static_cast<UChar32>(0x309A)),
                           icu::UnicodeString(static_cast<UChar32>(0x309C)));
        // ﾜﾞ and ｦﾞ join into ヷ and ヺ, which Windows-31J cannot hold: the kana and a mark of
        // its own say the same in characters the file can keep.
        run.findAndReplace(icu::UnicodeString(static_cast<UChar32>(0x30F7)),
                           icu::UnicodeString(u"\u30EF\u309B"));
        run.findAndReplace(icu::UnicodeString(static_cast<UChar32>(0x30FA)),
                           icu::UnicodeString(u"\u30F2\u309B"));
        result.append(run);
        changed = true;
        i = end;
    }
    return changed && U_SUCCESS(status) ? ToUtf8(result) : value;
}

std::string QuarvelCheckFixer::PlainNumber(const std::string& value, bool decimal) {
    std::string plain = Replaced(value, FullwidthDigits());
    if (decimal) {
        plain = Replaced(plain, {{"．", "."}});
    }
    // Commas go only where they group digits by three; any other comma is the writer's meaning.
    // A first group of 0 groups nothing: "0,750" is a decimal comma or a list, never 750.
    // No amount is longer than this with its separators: the pattern is not tried on long text.
    constexpr std::size_t kLongestGroupedNumber = 64;
    if (plain.size() > kLongestGroupedNumber) {
        return plain;
    }
    static const std::regex kGrouped(R"(^[+-]?[1-9][0-9]{0,2}(,[0-9]{3})+(\.[0-9]+)?$)");
    std::string grouped = Replaced(plain, {{"，", ","}});
    if (std::regex_match(grouped, kGrouped)) {
        grouped.erase(std::remove(grouped.begin(), grouped.end(), ','), grouped.end());
        return grouped;
    }
    return plain;
}

std::string QuarvelCheckFixer::FullwidthAsciiAlnum(const std::string& value) {
    std::string out;
    for (const char c : value) {
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!alnum) {
            out += c;
            continue;
        }
        // U+FF10 onwards mirror ASCII from '0' (0x30): U+FF00 + (c - 0x20).
        const unsigned code = 0xFF00u + static_cast<unsigned>(c - 0x20);
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

std::string QuarvelCheckFixer::ZeroPadded(const std::string& value, std::size_t width) {
    const bool digits =
        !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
    return digits && value.size() < width ? std::string(width - value.size(), '0') + value : value;
}

std::string QuarvelCheckFixer::FixCell(const QuarvelCheckColumn& wants, const std::string& value) {
    std::string fixed = value;
    if (wants.bFullWidth) {
        fixed = FullwidthAsciiAlnum(HalfwidthKatakanaToFullwidth(fixed));
    }
    // A registration number is written with its "T" on invoices; the form wants the digits.
    const bool digits13 = fixed.size() == 14 && fixed[0] == 'T' &&
                          fixed.find_first_not_of("0123456789", 1) == std::string::npos;
    if (digits13 && wants.strName.find("登録番号") != std::string::npos) {
        fixed.erase(0, 1);
    }
    if (wants.bAmount || wants.bDecimal) {
        fixed = PlainNumber(fixed, wants.bDecimal);
    }
    if (wants.nCodeWidth > 0) {
        fixed = ZeroPadded(fixed, wants.nCodeWidth);
    }
    return fixed;
}

bool QuarvelCheckFixer::Fix(QuarvelCheckCsv& csv, const QuarvelCheckDefinition* definition,
                            bool rowKinds, std::string& bytes,
                            std::vector<QuarvelCheckChange>& changes,
                            std::vector<std::size_t>& lineEndsChanged, std::string& error) {
    bytes.clear();
    if (definition != nullptr) {
        TidyLines(csv, *definition, changes);
    }
    auto& records = csv.MutableRecords();
    std::string unencodable;
    for (QuarvelCheckCsv::Record& record : records) {
        const std::string formatKind = FieldValue(record, 0);
        const std::string rowKind = rowKinds ? FieldValue(record, 1) : std::string();
        for (std::size_t i = 0; i < record.vecFields.size(); ++i) {
            QuarvelCheckCsv::Field& field = record.vecFields[i];
            const std::size_t column = i + 1;
            // The kinds of the record pick the definition's report; they are never changed.
            if (definition != nullptr && column > (rowKinds ? 2u : 1u)) {
                const QuarvelCheckColumn wants = definition->Column(formatKind, rowKind, column);
                const std::string value(field.strValue);
                const std::string fixed = FixCell(wants, value);
                if (fixed != value) {
                    // Numbered as the library's entries number records.
                    changes.push_back(
                        {record.nEntryLine, column, wants.strName, value, fixed, {}, false});
                    csv.SetField(field, RawFor(field, fixed), fixed);
                }
            }
            const std::optional<std::string> encoded = QuarvelCheckText::ToWindows31j(field.strRaw);
            if (!encoded) {
                // Every such character is listed, so that one round of editing mends them all.
                const std::size_t line = record.nEntryLine != 0 ? record.nEntryLine : record.nLine;
                unencodable += (unencodable.empty() ? "" : "; ") + std::string("line ") +
                               std::to_string(line) + ", column " + std::to_string(column) + ": " +
                               QuarvelCheckText::FirstCharacterWithoutWindows31j(field.strRaw) +
                               " has no Windows-31J form";
                continue;
            }
            bytes += *encoded;
            bytes += column < record.vecFields.size() ? "," : "";
        }
        if (!record.strLineEnd.empty() && record.strLineEnd != "\r\n") {
            lineEndsChanged.push_back(record.nLine);
        }
        bytes += record.strLineEnd.empty() ? "" : "\r\n";
    }
    if (!unencodable.empty()) {
        error = unencodable;
        return false;
    }
    return true;
}

void QuarvelCheckFixer::TidyLines(QuarvelCheckCsv& csv, const QuarvelCheckDefinition& definition,
                                  std::vector<QuarvelCheckChange>& changes) {
    auto& records = csv.MutableRecords();
    std::vector<QuarvelCheckCsv::Record> kept;
    const auto blank = [](const QuarvelCheckCsv::Record& record) {
        return std::all_of(record.vecFields.begin(), record.vecFields.end(),
                           [](const QuarvelCheckCsv::Field& f) { return f.strValue.empty(); });
    };
    const auto namesItems = [&](const QuarvelCheckCsv::Record& record) {
        return std::any_of(record.vecFields.begin(), record.vecFields.end(),
                           [&](const QuarvelCheckCsv::Field& f) {
                               return definition.IsItemName(std::string(f.strValue));
                           });
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        QuarvelCheckCsv::Record& record = records[i];
        QuarvelCheckChange line;
        line.nLine = record.nLine;
        if (blank(record)) {
            // The end of the last line leaves no record worth a word.
            if (record.vecFields.size() > 1 || i + 1 < records.size() ||
                !record.strLineEnd.empty()) {
                line.strWhat = "blank line removed";
                changes.push_back(line);
            }
            continue;
        }
        QuarvelCheckCsv::Field& kind = record.vecFields.front();
        if (!definition.HasFormatKind(std::string(kind.strValue))) {
            const std::string restored = definition.RestoredFormatKind(std::string(kind.strValue));
            if (i == 0 && kept.empty() && namesItems(record)) {
                line.strWhat = "header row removed";
                changes.push_back(line);
                continue;
            }
            if (restored.empty()) {
                line.strWhat = "left alone: the form has no format kind \"" +
                               QuarvelCheckText::Shown(kind.strValue) + "\"";
                line.bLeftAlone = true;
                changes.push_back(line);
                kept.push_back(std::move(record));
                continue;
            }
            changes.push_back({record.nLine,
                               1,
                               "フォーマット区分",
                               std::string(kind.strValue),
                               restored,
                               {},
                               false});
            csv.SetField(kind, RawFor(kind, restored), restored);
        }
        const std::size_t expected = definition.ColumnCount(std::string(kind.strValue));
        std::size_t dropped = 0;
        while (expected > 0 && record.vecFields.size() > expected &&
               record.vecFields.back().strValue.empty()) {
            record.vecFields.pop_back();
            ++dropped;
        }
        if (dropped > 0) {
            line.strWhat = std::to_string(dropped) + " empty column(s) past the form's " +
                           std::to_string(expected) + " removed";
            changes.push_back(line);
        }
        if (expected > 0 && record.vecFields.size() != expected) {
            QuarvelCheckChange alone = line;
            alone.strWhat = "left alone: " + std::to_string(record.vecFields.size()) +
                            " columns, the form has " + std::to_string(expected);
            alone.bLeftAlone = true;
            changes.push_back(alone);
        }
        kept.push_back(std::move(record));
    }
    records = std::move(kept);
}

std::string QuarvelCheckFixer::DefaultOutput(const std::string& in) {
    const fs::path path(in);
    return (path.parent_path() / "fixed" / path.filename()).string();
}

bool QuarvelCheckFixer::WriteNewFile(const std::string& path, const std::string& bytes,
                                     std::string& error) {
    return QuarvelCheckFile::Write(path, bytes, QuarvelCheckFile::Existing::kKeep, error);
}

bool QuarvelCheckFixer::FixFile(const std::string& in, const std::string& out,
                                QuarvelCheckFixOutcome& outcome, std::string& error) const {
    const std::string shownIn = QuarvelCheckText::ShownName(in);
    std::error_code code;
    if (!fs::is_regular_file(in, code)) {
        error = shownIn + " is not a file";
        return false;
    }
    outcome.strIn = in;
    outcome.strOut = out.empty() ? DefaultOutput(in) : out;
    if (fs::exists(fs::symlink_status(outcome.strOut, code))) {
        error = QuarvelCheckText::ShownName(outcome.strOut) + " exists already";
        return false;
    }
    QuarvelCheckCsv csv;
    if (!csv.Load(in, error)) {
        error = shownIn + " " + error;
        return false;
    }
    outcome.encoding = csv.GetEncoding();
    outcome.target = QuarvelCheckNames::Infer(in);
    const bool columns = outcome.target.kind == QuarvelCheckTarget::Kind::kBreakdown ||
                         outcome.target.kind == QuarvelCheckTarget::Kind::kReturnSchedule;
    QuarvelCheckDefinition definition;
    std::string definitionError;
    outcome.bHaveDefinition =
        columns &&
        definition.Load(QuarvelCheckDefinition::FileFor(m_strBundlePath, outcome.target.strReportId,
                                                        outcome.target.strVersion),
                        outcome.target.strVersion, definitionError) &&
        definition.HasReports();
    std::string bytes;
    const bool rowKinds = outcome.target.kind == QuarvelCheckTarget::Kind::kBreakdown;
    if (!Fix(csv, outcome.bHaveDefinition ? &definition : nullptr, rowKinds, bytes,
             outcome.vecChanges, outcome.vecLineEnds, error)) {
        error = shownIn + ": " + error;
        return false;
    }
    if (out.empty()) {
        fs::create_directory(fs::path(outcome.strOut).parent_path(), code);
    }
    return WriteNewFile(outcome.strOut, bytes, error);
}

void QuarvelCheckFixer::PrintChanges(const QuarvelCheckFixOutcome& outcome, std::ostream& report) {
    report << "fix: " << QuarvelCheckText::ShownName(outcome.strIn) << " → "
           << QuarvelCheckText::ShownName(outcome.strOut) << '\n';
    if (!outcome.bHaveDefinition) {
        report << "  (no column definition for this name: only the encoding and line ends are "
                  "fixed)\n";
    }
    const bool recoded = outcome.encoding != QuarvelCheckCsv::Encoding::kWindows31j;
    if (recoded) {
        report << "  file: " << EncodingName(outcome.encoding) << " → Windows-31J\n";
    }
    PrintLineEndChanges(outcome.vecLineEnds, report);
    std::size_t leftAlone = 0;
    for (const QuarvelCheckChange& change : outcome.vecChanges) {
        if (change.nColumn == 0) {
            report << "  line " << change.nLine << ": " << change.strWhat << '\n';
            leftAlone += change.bLeftAlone ? 1 : 0;
            continue;
        }
        report << "  line " << change.nLine << ", column " << change.nColumn;
        if (!change.strColumnName.empty()) {
            report << " " << change.strColumnName;
        }
        report << ": \"" << QuarvelCheckText::Shown(change.strBefore) << "\" → \""
               << QuarvelCheckText::Shown(change.strAfter) << "\"\n";
    }
    const std::size_t count =
        outcome.vecChanges.size() - leftAlone + outcome.vecLineEnds.size() + (recoded ? 1 : 0);
    report << "  " << count << (count == 1 ? " change" : " changes");
    if (leftAlone > 0) {
        report << ", " << leftAlone << (leftAlone == 1 ? " line" : " lines") << " left alone";
    }
    report << "\n";
}

int QuarvelCheckFixer::CheckCopy(const QuarvelCheckFixOutcome& outcome, std::ostream& report,
                                 bool json) const {
    report << "\nThe copy:\n";
    const QuarvelCheckTarget& target = outcome.target;
    QuarvelCheckTarget copy = QuarvelCheckNames::Infer(outcome.strOut);
    if (!copy.Checked() && target.Checked()) {
        // A copy under another name is checked as the form the original's name says.
        copy = target;
        copy.strPath = target.kind == QuarvelCheckTarget::Kind::kStatements
                           ? fs::path(outcome.strOut).parent_path().string()
                           : outcome.strOut;
    }
    QuarvelCheckReport result(report, json, QuarvelCheckReport::ColourWanted(STDOUT_FILENO));
    for (const QuarvelCheckFileResult& file : QuarvelCheckBatch(m_strBundlePath).Check(copy)) {
        result.Print(file);
    }
    return result.Finish();
}

int QuarvelCheckFixer::Run(const std::string& in, const std::string& out, std::ostream& report,
                           bool json) {
    QuarvelCheckFixOutcome outcome;
    std::string error;
    if (!FixFile(in, out, outcome, error)) {
        report << "fix: " << error << "; nothing written\n";
        return 1;
    }
    PrintChanges(outcome, report);
    return CheckCopy(outcome, report, json);
}
