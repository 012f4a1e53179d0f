// Fuzzes the financial-statement folder check through the library's public interface. The input
// is split at every two-byte mark 0xFF 0xFE (never part of Windows-31J text) into up to three
// statement files of one folder, named as a balance sheet, an income statement and notes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <xercesc/util/PlatformUtils.hpp>

#include "CLICsvConvXML.h"

namespace {

constexpr const char* kNames[] = {"HOT010_3.0_BS.csv", "HOT010_3.0_PL.csv", "HOT010_3.0_NT.csv"};
constexpr std::string_view kMark("\xFF\xFE", 2);

std::string g_folder;

void WriteFile(const std::string& path, std::string_view bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QUARVEL_BUNDLE_PATH", LUMBRA_BINARY_DIR "/share/quarvel/Quarvel.bundle", 0);
    setenv("TZ", "Asia/Tokyo", 0);
    // Kept up for the whole run, so that each check's own start and end of the XML platform
    // stay cheap.
    xercesc::XMLPlatformUtils::Initialize();
    char folder[] = "/tmp/quarvel-fuzz-xbrl-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        std::abort();
    g_folder = folder;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t files = 0;
    for (const char* name : kNames) {
        const size_t mark = input.find(kMark);
        WriteFile(g_folder + "/" + name, input.substr(0, mark));
        ++files;
        if (mark == std::string_view::npos)
            break;
        input.remove_prefix(mark + kMark.size());
    }
    CLICsvConvXML library;
    auto result = library.CsvCheckToXbrl2(g_folder.c_str(), "3.0");
    if (!result)
        std::abort();
    for (size_t i = 0; i < files; ++i) {
        unlink((g_folder + "/" + kNames[i]).c_str());
    }
    return 0;
}
