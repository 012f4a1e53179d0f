#pragma once

#include <string>

// Finds the library's resource bundle "Quarvel.bundle".
// Order: $QUARVEL_BUNDLE_PATH when set; then <dir of the loaded library>/../share/quarvel/;
// then the same relative to the running executable (build/bin, build/tests, installed bin), looked
// for once per process.
class CLCLoadResource {
public:
    static constexpr const char* kEnvironmentVariable = "QUARVEL_BUNDLE_PATH";

    // The bundle's folder, or empty when it is missing.
    std::string getBundlePath() const;
};
