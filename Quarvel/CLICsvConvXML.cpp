#include "CLICsvConvXML.h"

// Placeholder until the facade is wired in: every operation answers its initial record.
namespace {
template <typename Record>
std::unique_ptr<Record> InitialRecord() {
    auto record = std::make_unique<Record>();
    record->initialize();
    return record;
}
}  // namespace

std::unique_ptr<CLICsvConvResultXML> CLICsvConvXML::CsvCheckToDetailAccountTitle(const char*,
                                                                                 const char*) {
    return InitialRecord<CLICsvConvResultXML>();
}

std::unique_ptr<CLICsvConvResultXML> CLICsvConvXML::CsvCheckToDetailAccountTitle2(const char*,
                                                                                  const char*) {
    return InitialRecord<CLICsvConvResultXML>();
}

std::unique_ptr<CLICsvConvResultXML> CLICsvConvXML::CsvCheckToAppendedTable(const char*,
                                                                            const char*) {
    return InitialRecord<CLICsvConvResultXML>();
}

std::unique_ptr<CLICsvConvResultXML> CLICsvConvXML::CsvWrite(const char*, const char*) {
    return InitialRecord<CLICsvConvResultXML>();
}

std::unique_ptr<CLICsvConvXbrlResultXML> CLICsvConvXML::CsvCheckToXbrl2(const char*, const char*) {
    return InitialRecord<CLICsvConvXbrlResultXML>();
}
