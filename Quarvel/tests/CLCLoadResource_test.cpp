/*
 * Checks how the bundle folder is looked up: an environment variable naming an existing folder
 * decides the result, and without it the copy in the build tree is found. The fixture saves the
 * variable before each test and puts it back afterwards, so a test may set or unset it freely.
 */
#include "CLCLoadResource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "CLCMacOSNative.h"
#include "TestTempDir.h"

namespace fs = std::filesystem;

namespace {

class BundleLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* value = std::getenv(CLCLoadResource::kEnvironmentVariable)) {
            saved = value;
            wasSet = true;
        }
    }
    void TearDown() override {
        if (wasSet) {
            ::setenv(CLCLoadResource::kEnvironmentVariable, saved.c_str(), 1);
        } else {
            ::unsetenv(CLCLoadResource::kEnvironmentVariable);
        }
    }
    std::string saved;
    // Kept apart from the text because a variable set to an empty string must come back empty, not
    // unset.
    bool wasSet = false;
};

TEST_F(BundleLookupTest, TheVariableWinsWhenSet) {
    TestTempDir bundle;
    ::setenv(CLCLoadResource::kEnvironmentVariable, bundle.str().c_str(), 1);
    EXPECT_EQ(CLCLoadResource().getBundlePath(), bundle.str());
    EXPECT_EQ(CLCMacOSNative::getBundlePath(), bundle.str());

    ::setenv(CLCLoadResource::kEnvironmentVariable, (bundle.str() + "/missing").c_str(), 1);
    // A set variable naming a missing folder gives an empty path, even where the build tree holds
    // a bundle.
    EXPECT_EQ(CLCLoadResource().getBundlePath(), "");
}

TEST_F(BundleLookupTest, FindsTheBuildTreeBundleBesideTheProgram) {
    ::unsetenv(CLCLoadResource::kEnvironmentVariable);
    const fs::path expected = fs::path(LUMBRA_BINARY_DIR) / "share" / "quarvel" / "Quarvel.bundle";
    if (!fs::is_directory(expected)) {
        GTEST_SKIP() << "the bundle has not been copied into the build tree";
    }
    EXPECT_EQ(CLCLoadResource().getBundlePath(), fs::canonical(expected).string());
}

}  // namespace
