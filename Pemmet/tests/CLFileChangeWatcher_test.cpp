/*
 * Exercises CLFileChangeWatcher on a real folder: a watcher is opened for the name data.plist and
 * a set of change kinds, the folder is changed, and waitForChange must answer Changed, TimedOut or
 * Failed. The watcher has to be open before the change, because it reports only what happens after
 * that. Changes made between opening and waiting are queued, so a single thread can do both.
 */
#include "CLFileChangeWatcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "PemmetTestSupport.h"

namespace pemmet_test {
namespace {

using Wait = CLFileChangeWatcher::Wait;

class FileChangeWatcherTest : public PemmetTest {
public:
    // Lets a table case leave its file open after the change function returns; the loop closes it,
    // and -1 means none. This and the helpers are public because a test body may not reach
    // protected members through a reference to the fixture base.
    int m_openFile = -1;

    fs::path folder() const { return m_root / "watched"; }

    // Returns null after recording the reason as a failure, so callers check the result before
    // they use it.
    std::unique_ptr<CLFileChangeWatcher> watch(uint32_t events) {
        fs::create_directories(folder());
        std::string reason;
        auto watcher = CLFileChangeWatcher::open(folder(), {"data.plist"}, events, &reason);
        EXPECT_TRUE(watcher) << reason;
        return watcher;
    }

    // A whole file put in place by rename, as the store rewrites its data file.
    void replace(const std::string& name, const std::string& text) {
        // The events of this write carry the temporary name, ".data.plist.tmp" for data.plist;
        // only the rename touches the watched name.
        writeText(folder() / ("." + name + ".tmp"), text);
        fs::rename(folder() / ("." + name + ".tmp"), folder() / name);
    }
};

TEST_F(FileChangeWatcherTest, WakesOnlyForTheWatchedNameAndTheChosenKinds) {
    const uint32_t replaced = CLFileChangeWatcher::kReplaced;
    const uint32_t created = CLFileChangeWatcher::kCreated;
    const uint32_t removed = CLFileChangeWatcher::kRemoved;
    struct Case {
        const char* what;
        uint32_t events;
        std::function<void(FileChangeWatcherTest&)> change;
        Wait expected;
    };
    const Case cases[] = {
        {"renamed in", replaced, [](auto& t) { t.replace("data.plist", "a"); }, Wait::Changed},
        {"written in place", replaced, [](auto& t) { writeText(t.folder() / "data.plist", "b"); },
         Wait::Changed},
        {"another name renamed in", replaced, [](auto& t) { t.replace("other.plist", "c"); },
         Wait::TimedOut},
        {"opened for writing, not yet closed", replaced,
         [](auto& t) {
             // A write in place counts as a replacement when the writer closes the file, so an
             // open descriptor must not wake the watcher yet.
             const int fd = ::open((t.folder() / "data.plist").c_str(), O_WRONLY | O_CREAT, 0600);
             EXPECT_EQ(::write(fd, "x", 1), 1);
             t.m_openFile = fd;
         },
         Wait::TimedOut},
        {"removed, but only replacement watched", replaced,
         [](auto& t) { fs::remove(t.folder() / "data.plist"); }, Wait::TimedOut},
        {"removed and made again, made watched", created,
         [](auto& t) {
             // The removal is not among the chosen kinds here; the file made afterwards is what
             // ends the wait.
             fs::remove(t.folder() / "data.plist");
             writeText(t.folder() / "data.plist", "");
         },
         Wait::Changed},
        {"removed", removed, [](auto& t) { fs::remove(t.folder() / "data.plist"); }, Wait::Changed},
        {"moved away", removed,
         [](auto& t) { fs::rename(t.folder() / "data.plist", t.folder() / "old.plist"); },
         Wait::Changed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Put back before the new watcher opens, so each case starts with the file present and
        // this write wakes nobody.
        writeText(folder() / "data.plist", "old");
        auto watcher = watch(c.events);
        ASSERT_TRUE(watcher);
        c.change(*this);
        EXPECT_EQ(watcher->waitForChange(50), c.expected);
        if (m_openFile >= 0) {
            ::close(m_openFile);
            m_openFile = -1;
            EXPECT_EQ(watcher->waitForChange(50), Wait::Changed) << "closed after writing";
        }
    }
}

TEST_F(FileChangeWatcherTest, PendingBurstEndsOneWaitAndIsThenSpent) {
    auto watcher = watch(CLFileChangeWatcher::kReplaced);
    ASSERT_TRUE(watcher);
    // Changes before the wait are not lost, and many of them wake once.
    for (int i = 0; i < 50; ++i)
        replace("data.plist", std::to_string(i));
    // A wait of 0 only looks at what is queued. It has to take in all 50 replacements at once, or
    // the next wait would find a leftover.
    EXPECT_EQ(watcher->waitForChange(0), Wait::Changed);
    EXPECT_EQ(watcher->waitForChange(0), Wait::TimedOut);
    EXPECT_EQ(watcher->waitForChange(30), Wait::TimedOut);
}

TEST_F(FileChangeWatcherTest, ChangeFromAnotherThreadEndsALongWait) {
    auto watcher = watch(CLFileChangeWatcher::kReplaced);
    ASSERT_TRUE(watcher);
    std::thread writer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        replace("data.plist", "new");
    });
    // The minute is only an upper limit: the change comes after about 50 ms and must end the wait.
    // Should it come before the wait begins, it is found queued.
    EXPECT_EQ(watcher->waitForChange(60'000), Wait::Changed);
    // A std::thread that is still joinable when destroyed ends the program.
    writer.join();
}

TEST_F(FileChangeWatcherTest, MissingOrRemovedFolderIsReported) {
    std::string reason;
    // inotify can only watch a folder that exists, so opening fails and the reason names the call.
    EXPECT_FALSE(CLFileChangeWatcher::open((m_root / "none").string(), {"data.plist"},
                                           CLFileChangeWatcher::kReplaced, &reason));
    EXPECT_NE(reason.find("inotify_add_watch"), std::string::npos) << reason;

    auto watcher = watch(CLFileChangeWatcher::kReplaced);
    ASSERT_TRUE(watcher);
    // Without the folder no further change can arrive, so the wait must report Failed and not a
    // plain timeout.
    fs::remove_all(folder());
    EXPECT_EQ(watcher->waitForChange(1000), Wait::Failed);
}

}  // namespace
}  // namespace pemmet_test
