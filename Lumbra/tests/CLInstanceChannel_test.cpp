#include "CLInstanceChannel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class CLInstanceChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/lumbra-channel-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        setenv("XDG_RUNTIME_DIR", m_root.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(m_root); }

    mode_t folderMode() {
        struct stat info {};
        EXPECT_EQ(stat(CLInstanceChannel::runtimeFolder().c_str(), &info), 0);
        return info.st_mode & 0777;
    }

    fs::path m_root;
};

TEST_F(CLInstanceChannelTest, SecondCallerHandsItsUrlToTheInstance) {
    CLInstanceChannel instance("group.test");
    ASSERT_EQ(instance.handOverOrBecomeInstance("Lumbra://A?uid=1"),
              CLInstanceChannel::Outcome::BecameInstance)
        << instance.error();
    EXPECT_EQ(CLInstanceChannel::runtimeFolder(),
              m_root.string() + "/lumbra-" + std::to_string(getuid()));
    EXPECT_EQ(folderMode(), 0700u);

    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::string> received;
    instance.startAccepting([&](const std::string& url) {
        std::lock_guard guard(lock);
        received.push_back(url);
        arrived.notify_one();
        return true;
    });

    const std::string longUrl = "Lumbra://B?uid=" + std::string(10000, 'x');
    CLInstanceChannel client("group.test");
    EXPECT_EQ(client.handOverOrBecomeInstance(longUrl), CLInstanceChannel::Outcome::HandedOver);
    std::unique_lock guard(lock);
    ASSERT_TRUE(
        arrived.wait_for(guard, std::chrono::seconds(5), [&] { return !received.empty(); }));
    EXPECT_EQ(received, std::vector<std::string>{longUrl});
}

TEST_F(CLInstanceChannelTest, EndingInstanceTakesNoMoreUrlsAndKeepsItsLock) {
    CLInstanceChannel instance("group.test");
    ASSERT_EQ(instance.handOverOrBecomeInstance("Lumbra://A?uid=1"),
              CLInstanceChannel::Outcome::BecameInstance);
    instance.startAccepting([](const std::string&) { return false; });

    // Refused URLs are not acknowledged, and while the ending instance holds the lock nobody
    // else becomes the instance.
    CLInstanceChannel client("group.test");
    EXPECT_EQ(client.handOverOrBecomeInstance("Lumbra://B?uid=1", 400),
              CLInstanceChannel::Outcome::Failed);
    instance.stopAccepting();
    EXPECT_FALSE(fs::exists(instance.socketPath()));
    CLInstanceChannel late("group.test");
    EXPECT_EQ(late.handOverOrBecomeInstance("Lumbra://C?uid=1", 300),
              CLInstanceChannel::Outcome::Failed);
}

// A URL that comes while the instance ends is taken by the next instance once the old one has
// let go of its lock.
TEST_F(CLInstanceChannelTest, UrlDuringTheEndOfAnInstanceStartsTheNext) {
    auto ending = std::make_unique<CLInstanceChannel>("group.test");
    ASSERT_EQ(ending->handOverOrBecomeInstance("Lumbra://A?uid=1"),
              CLInstanceChannel::Outcome::BecameInstance);
    ending->startAccepting([](const std::string&) { return false; });
    std::thread end([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        ending->stopAccepting();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        ending.reset();  // the process ends: its lock is closed
    });
    CLInstanceChannel next("group.test");
    EXPECT_EQ(next.handOverOrBecomeInstance("Lumbra://B?uid=1", 20000),
              CLInstanceChannel::Outcome::BecameInstance)
        << next.error();
    end.join();
}

TEST_F(CLInstanceChannelTest, OtherAppGroupsHaveTheirOwnInstance) {
    CLInstanceChannel first("group.one");
    CLInstanceChannel second("group.two");
    EXPECT_EQ(first.handOverOrBecomeInstance("Lumbra://A?uid=1"),
              CLInstanceChannel::Outcome::BecameInstance);
    EXPECT_EQ(second.handOverOrBecomeInstance("Lumbra://A?uid=1"),
              CLInstanceChannel::Outcome::BecameInstance);
}

TEST_F(CLInstanceChannelTest, RuntimeFolderIsMadePrivate) {
    fs::create_directory(CLInstanceChannel::runtimeFolder());
    chmod(CLInstanceChannel::runtimeFolder().c_str(), 0755);
    CLInstanceChannel instance("group.test");
    ASSERT_EQ(instance.handOverOrBecomeInstance("Lumbra://A?uid=1"),
              CLInstanceChannel::Outcome::BecameInstance);
    EXPECT_EQ(folderMode(), 0700u);
}

TEST_F(CLInstanceChannelTest, LinkInPlaceOfTheRuntimeFolderIsRefused) {
    fs::create_directory(m_root / "elsewhere");
    fs::create_directory_symlink(m_root / "elsewhere", CLInstanceChannel::runtimeFolder());
    CLInstanceChannel instance("group.test");
    EXPECT_EQ(instance.handOverOrBecomeInstance("Lumbra://A?uid=1"),
              CLInstanceChannel::Outcome::Failed);
    EXPECT_NE(instance.error().find("not a folder owned by this user"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(m_root / "elsewhere"));
}

}  // namespace
