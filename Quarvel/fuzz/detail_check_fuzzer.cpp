// Fuzzes the single-file check through the library's public interface: byte 0 picks one of the
// shipped forms, the remaining bytes are the CSV file, written under that form's file name.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CLICsvConvXML.h"

namespace {

struct Form {
    const char* fileName;
    const char* version;
    bool appended;  // a return schedule rather than a breakdown statement
};

constexpr Form kForms[] = {
    {"HOI010_4.0.csv", "4.0", false},  {"HOI020_3.0.csv", "3.0", false},
    {"HOI020_4.0.csv", "4.0", false},  {"HOI030_4.0.csv", "4.0", false},
    {"HOI040_4.0.csv", "4.0", false},  {"HOI050_4.0.csv", "4.0", false},
    {"HOI060_4.0.csv", "4.0", false},  {"HOI070_5.0.csv", "5.0", false},
    {"HOI080_4.0.csv", "4.0", false},  {"HOI090_5.0.csv", "5.0", false},
    {"HOI100_6.0.csv", "6.0", false},  {"HOI110_3.0.csv", "3.0", false},
    {"HOI120_5.0.csv", "5.0", false},  {"HOI130_5.0.csv", "5.0", false},
    {"HOI141_5.0.csv", "5.0", false},  {"HOI150_4.0.csv", "4.0", false},
    {"HOI160_4.0.csv", "4.0", false},  {"HOB016_6.0.csv", "6.0", true},
    {"HOB800_18.0.csv", "18.0", true},
};
// The first input byte is reduced modulo this count, so every byte value names a form. With the 19
// rows above, byte 18 picks HOB800_18.0.csv, and byte 19 wraps round to HOI010_4.0.csv.
constexpr size_t kFormCount = sizeof(kForms) / sizeof(kForms[0]);

std::string g_folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The last argument 0 keeps a value already set in the environment, so a run can point to
    // another bundle or time zone from outside.
    setenv("QUARVEL_BUNDLE_PATH", LUMBRA_BINARY_DIR "/share/quarvel/Quarvel.bundle", 0);
    setenv("TZ", "Asia/Tokyo", 0);
    char folder[] = "/tmp/quarvel-fuzz-detail-XXXXXX";
    // mkdtemp writes the folder's final name over the X characters, so the template has to be a
    // writable array, and it is copied to g_folder only afterwards.
    if (mkdtemp(folder) == nullptr)
        std::abort();
    g_folder = folder;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const Form& form = kForms[data[0] % kFormCount];
    const std::string path = g_folder + "/" + form.fileName;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    // An input of one byte writes nothing here and leaves an empty file, which is checked like the
    // others.
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);

    CLICsvConvXML library;
    auto result = form.appended ? library.CsvCheckToAppendedTable(path.c_str(), form.version)
                                : library.CsvCheckToDetailAccountTitle2(path.c_str(), form.version);
    // Errors found in the CSV are an expected outcome and are not looked at. Only a null record
    // counts as a failure.
    if (!result)
        std::abort();
    unlink(path.c_str());
    return 0;
}
