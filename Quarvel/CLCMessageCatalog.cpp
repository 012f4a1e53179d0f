#include "CLCMessageCatalog.h"

#include <vector>

#include "DatMsgTable.h"

namespace {

struct CatalogRow {
    const char* szCode;
    const char* szMessage;
};

// Codes that are not rows of the detail message table, one {code, message} row each. The
// detail message table wins for a code that stands in both.
const std::vector<CatalogRow>& Catalog() {
    static const std::vector<CatalogRow> rows = {};
    return rows;
}

}  // namespace

const char* CLCMessageCatalog::MessageForCode(std::string_view code) {
    if (code.empty()) {
        return nullptr;
    }
    for (const DatMsg& row : DatMsgTable) {
        if (code == row.szCode) {
            return row.szMessage;
        }
    }
    for (const CatalogRow& row : Catalog()) {
        if (code == row.szCode) {
            return row.szMessage;
        }
    }
    return nullptr;
}

const char* CLCMessageCatalog::MessageForEntry(std::string_view entry) {
    const auto dash = entry.rfind('-');
    return MessageForCode(dash == std::string_view::npos ? entry : entry.substr(dash + 1));
}
