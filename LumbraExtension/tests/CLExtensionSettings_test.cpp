// The waiting limits and the host program come from the bundle information; the built file
// must carry the real limits (one hour, two seconds) that the tests replace with short ones.
#include "CLExtensionSettings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "ExtensionHarness.h"

namespace {

using harness::fs::path;

class CLExtensionSettingsTest : public ::testing::Test {
protected:
    // Runs even when a test stops at a failed ASSERT, so the path set through useInfo does not
    // reach a later test in the same process.
    void TearDown() override { unsetenv("LUMBRA_INFO_PLIST"); }

    // The last argument makes setenv replace a value inherited from the environment. Call this
    // before load(), which has to find the path already set.
    static void useInfo(const std::string& file) { setenv("LUMBRA_INFO_PLIST", file.c_str(), 1); }
};

TEST_F(CLExtensionSettingsTest, BuiltSettingsWaitAnHourAndTwoSecondsForTheHostBesideUs) {
    useInfo(std::string(LUMBRA_BINARY_DIR) + "/share/lumbra/LumbraExtension.Info.plist");
    const CLExtensionSettings settings = CLExtensionSettings::load();
    // Interval times retries gives the total wait in milliseconds: 1000 x 3600 is one hour, and
    // the end of a visit gets 100 x 20, two seconds.
    EXPECT_EQ(settings.pollingInterval, 1000u);
    EXPECT_EQ(settings.pollingRetry, 3600u);
    EXPECT_EQ(settings.endPollingInterval, 100u);
    EXPECT_EQ(settings.endPollingRetry, 20u);
    EXPECT_TRUE(path(settings.hostExecutable).is_absolute());
    EXPECT_EQ(path(settings.hostExecutable).filename(), "lumbra");
}

TEST_F(CLExtensionSettingsTest, UnusableValuesFallBackToTheDefaults) {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char folder[] = "/tmp/lumbra-settings-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/Info.plist";
    harness::writeText(file,
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                       "<key>hostExecutable</key><string>/opt/x/lumbra</string>"
                       "<key>pollingInterval</key><integer>0</integer>"
                       "<key>pollingRetry</key><integer>-5</integer>"
                       "<key>endPollingInterval</key><string>100</string>"
                       "<key>endPollingRetry</key><integer>7</integer>"
                       "</dict></plist>");
    useInfo(file);
    const CLExtensionSettings settings = CLExtensionSettings::load();
    EXPECT_EQ(settings.hostExecutable, "/opt/x/lumbra");
    EXPECT_EQ(settings.pollingInterval, 1000u);
    EXPECT_EQ(settings.pollingRetry, 3600u);
    EXPECT_EQ(settings.endPollingInterval, 100u);
    // The usable 7 survives beside a zero and a negative neighbour: a bad value costs only its own
    // key.
    EXPECT_EQ(settings.endPollingRetry, 7u);
    harness::fs::remove_all(folder);
}

}  // namespace
