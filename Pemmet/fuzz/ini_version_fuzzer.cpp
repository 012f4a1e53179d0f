// Fuzzes the version read of the page's INI file: the bytes are the file.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "CLInitializationExit.h"

namespace {

std::string g_folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/pemmet-fuzz-ini-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        std::abort();
    g_folder = folder;
    const std::string info = g_folder + "/Pemmet.Info.plist";
    std::ofstream(info) << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                           "<key>iniFileFolder</key><string>"
                        << g_folder << "/</string></dict></plist>";
    setenv("PEMMET_INFO_PLIST", info.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::ofstream(g_folder + "/page.ini", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::optional<CLStoreError> error;
    const auto version = CLInitializationExit().getIniFileVersion("page.ini", &error);
    if (version.has_value() == error.has_value())
        std::abort();  // a version comes without an error, a failure with one
    return 0;
}
