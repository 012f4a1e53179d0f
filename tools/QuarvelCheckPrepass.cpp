#include "QuarvelCheckPrepass.h"

#include <string>

namespace {

bool IsBlank(const QuarvelCheckCsv::Record& record) {
    for (const QuarvelCheckCsv::Field& field : record.vecFields) {
        if (!field.strValue.empty()) {
            return false;
        }
    }
    return true;
}

bool NamesAnItem(const QuarvelCheckCsv::Record& record, const QuarvelCheckDefinition& definition) {
    for (const QuarvelCheckCsv::Field& field : record.vecFields) {
        if (definition.IsItemName(std::string(field.strValue))) {
            return true;
        }
    }
    return false;
}

QuarvelCheckEntry Fault(const QuarvelCheckCsv::Record& record, const char* fault,
                        std::string message) {
    QuarvelCheckEntry entry;
    entry.nLine = record.nLine;
    entry.strFault = fault;
    entry.strMessage = std::move(message);
    return entry;
}

}  // namespace

std::vector<QuarvelCheckEntry> QuarvelCheckPrepass::Scan(const QuarvelCheckCsv& csv,
                                                         const QuarvelCheckDefinition& definition) {
    std::vector<QuarvelCheckEntry> entries;
    const auto& records = csv.GetRecords();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const QuarvelCheckCsv::Record& record = records[i];
        // A last line end leaves no record worth a word; an empty line elsewhere does.
        if (IsBlank(record)) {
            if (record.vecFields.size() > 1 || i + 1 < records.size() ||
                !record.strLineEnd.empty()) {
                entries.push_back(Fault(record, "blank", "空行"));
            }
            continue;
        }
        const std::string kind(record.vecFields.front().strValue);
        if (!definition.HasFormatKind(kind)) {
            if (i == 0 && NamesAnItem(record, definition)) {
                entries.push_back(
                    Fault(record, "header", "見出し行（項目名の行）はこの様式に書かない"));
            } else {
                entries.push_back(Fault(
                    record, "kind",
                    "フォーマット区分「" + QuarvelCheckText::Shown(kind) + "」はこの様式にない"));
            }
            continue;
        }
        const std::size_t expected = definition.ColumnCount(kind);
        const std::size_t found = record.vecFields.size();
        if (expected > 0 && found != expected) {
            entries.push_back(Fault(
                record, "columns",
                std::to_string(found) + "列（この様式は" + std::to_string(expected) + "列）"));
        }
    }
    return entries;
}
