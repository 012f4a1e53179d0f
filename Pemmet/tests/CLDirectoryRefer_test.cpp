/*
 * Tests the folder listings and the folder dialog of CLDirectoryRefer against a small tree built
 * under m_root. The listing tests call the find and get methods directly. The dialog tests take
 * their answers from a script file named by an environment variable, or from a real GTK chooser on
 * a private X server. There a timer callback plays the user while the dialog blocks, so it has to
 * be queued before the dialog call. A refused dialog is checked by the returned text S_FALSE and a
 * line on standard error.
 */
#include "CLDirectoryRefer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtk/gtk.h>

#include "CLFileUrl.h"
#include "PemmetTestSupport.h"

// After the test framework: Xlib's macros (None, Bool, ...) would clash with it.
#include <X11/Xlib.h>
#undef None
#undef Bool
#undef Status
#undef True
#undef False

namespace pemmet_test {
namespace {

using Names = std::vector<std::string>;

class DirectoryReferTest : public PemmetTest {
protected:
    void SetUp() override {
        PemmetTest::SetUp();
        // The space is escaped in a URL and plain in a path, so a mix-up of the two forms shows.
        m_folder = m_root / "chosen folder";
        // The tree has an entry for each rule the listings differ in: hidden files at both levels,
        // a file one level down, and an upper-case extension that the csv filter must still match.
        for (const char* file : {"a.csv", "b.txt", ".hidden.csv", "sub/c.CSV", "sub/.deep"}) {
            writeText(m_folder / file, "x");
        }
        // Writing files cannot give an empty folder, so it is made by itself. It belongs in the
        // unfiltered wide lists and in no filtered one.
        fs::create_directories(m_folder / "sub" / "empty");
    }
    // Each dialog takes the next answer from this file, in line order; blank lines and lines
    // starting with # are passed over.
    void script(const std::string& lines) {
        const fs::path path = m_root / "dialog-script";
        writeText(path, lines);
        ::setenv("LUMBRA_DIALOG_SCRIPT", path.c_str(), 1);
    }
    std::string folderUrl() const { return CLFileUrlFromPath(m_folder.string()); }
    // Uses the same URL conversion as the listings are expected to, so a mismatch points at the
    // choice or order of entries.
    Names urls(const Names& relative) const {
        Names result;
        for (const auto& entry : relative)
            result.push_back(CLFileUrlFromPath((m_folder / entry).string()));
        return result;
    }

    fs::path m_folder;
    CLDirectoryRefer m_refer;
};

TEST_F(DirectoryReferTest, FourListingsDifferInDepthHiddenEntriesAndForm) {
    const std::optional<Names> none;
    const std::optional<Names> csv = Names{"csv"};
    struct Case {
        const char* name;
        // Hides whether a method takes a URL or a path, so that one loop can drive all four.
        std::function<bool(const std::optional<Names>&, Names*)> list;
        Names all;
        Names csvOnly;
    };
    const std::string path = m_folder.string();
    const std::string url = folderUrl();
    // Narrow stays at the top level and wide goes down. The URL forms leave out hidden entries;
    // the string forms keep them and give names relative to the folder. Entries are sorted, a
    // folder before its contents: sub, sub/.deep, sub/c.CSV, sub/empty. With a filter the folders
    // drop out.
    const Case cases[] = {
        {"url narrow",
         [&](auto& exts, Names* out) { return m_refer.findUrlNarrowFiles(url, exts, out); },
         urls({"a.csv", "b.txt", "sub"}), urls({"a.csv"})},
        {"url wide",
         [&](auto& exts, Names* out) { return m_refer.findUrlWideFiles(url, exts, out); },
         urls({"a.csv", "b.txt", "sub", "sub/c.CSV", "sub/empty"}), urls({"a.csv", "sub/c.CSV"})},
        {"string narrow",
         [&](auto& exts, Names* out) { return m_refer.findStringNarrowFiles(path, exts, out); },
         {".hidden.csv", "a.csv", "b.txt", "sub"},
         {".hidden.csv", "a.csv"}},
        {"string wide",
         [&](auto& exts, Names* out) { return m_refer.findStringWideFiles(path, exts, out); },
         {".hidden.csv", "a.csv", "b.txt", "sub", "sub/.deep", "sub/c.CSV", "sub/empty"},
         {".hidden.csv", "a.csv", "sub/c.CSV"}},
    };
    for (const Case& c : cases) {
        Names files;
        EXPECT_TRUE(c.list(none, &files)) << c.name;
        EXPECT_EQ(files, c.all) << c.name;
        // The list still holds the unfiltered result here, so an exact match also proves that a
        // call replaces old contents and does not add to them.
        EXPECT_TRUE(c.list(csv, &files)) << c.name;
        EXPECT_EQ(files, c.csvOnly) << c.name;
    }
}

TEST_F(DirectoryReferTest, ListingAMissingFolderFailsAndLeavesTheList) {
    Names files = {"untouched"};
    const std::string missing = (m_root / "missing").string();
    EXPECT_FALSE(m_refer.findUrlNarrowFiles(CLFileUrlFromPath(missing), std::nullopt, &files));
    EXPECT_FALSE(m_refer.findUrlWideFiles(CLFileUrlFromPath(missing), std::nullopt, &files));
    EXPECT_FALSE(m_refer.findStringNarrowFiles(missing, std::nullopt, &files));
    // An existing regular file is no folder and must fail like a missing one.
    EXPECT_FALSE(m_refer.findStringWideFiles((m_folder / "a.csv").string(), std::nullopt, &files));
    // The four calls share one list, so this check covers them all.
    EXPECT_EQ(files, Names{"untouched"});
}

TEST_F(DirectoryReferTest, ExtensionFilterKeepsListedOrder) {
    Names files;
    // Having no entry list is a failure, while the empty filter further down succeeds and matches
    // nothing.
    EXPECT_FALSE(m_refer.getNarrowFiles(std::nullopt, std::nullopt, &files));
    EXPECT_FALSE(m_refer.getWideFiles(std::nullopt, Names{"csv"}, &files));
    // Under the csv filter only z.csv and a.CSV pass: "csv" has no dot, ".csv" is a hidden name
    // without an extension, and in "dir.csv/x" the dot belongs to the folder. Getting z before a
    // shows that nothing is sorted.
    const Names entries = {"z.csv", "b.txt", "a.CSV", "csv", "dir.csv/x", ".csv", "x.tsv"};
    EXPECT_TRUE(m_refer.getNarrowFiles(entries, Names{"csv"}, &files));
    EXPECT_EQ(files, (Names{"z.csv", "a.CSV"}));
    EXPECT_TRUE(m_refer.getWideFiles(entries, Names{"txt", "tsv"}, &files));
    EXPECT_EQ(files, (Names{"b.txt", "x.tsv"}));
    EXPECT_TRUE(m_refer.getNarrowFiles(entries, Names{}, &files));
    EXPECT_TRUE(files.empty());
}

TEST_F(DirectoryReferTest, ScriptedFolderDialogAnswers) {
    // The chosen path contains a space, so all the text after the first word of a line has to be
    // taken as the path.
    script("folder " + m_folder.string() + "\n# comment\n\ncancel\nfile /x.csv\n");
    EXPECT_EQ(m_refer.openDialog(std::nullopt), folderUrl());

    struct Case {
        const char* what;
        const char* logLine;
    };
    // The passes use up the remaining answers in order: the cancel, a file answer given to a
    // folder dialog, then an empty script. Reordering the cases without the script would break the
    // match.
    for (const Case& c : {Case{"cancel", "] キャンセルボタン押下\n"},
                          Case{"wrong kind", "] フォルダ参照ダイアログ(Fail:runModal)\n"},
                          Case{"no answer left", "] フォルダ参照ダイアログ(Fail:runModal)\n"}}) {
        // A new capture in each pass keeps the log line of one case from satisfying the next.
        StderrCapture log;
        Names files = {"untouched"};
        EXPECT_EQ(m_refer.openDialogWithFiles(std::nullopt, true, std::nullopt, &files), "S_FALSE")
            << c.what;
        EXPECT_EQ(files, Names{"untouched"}) << c.what;
        EXPECT_NE(log.text().find("CLDirectoryRefer.cpp["), std::string::npos) << c.what;
        EXPECT_NE(log.text().find(c.logLine), std::string::npos) << c.what << "\n" << log.text();
    }
}

TEST_F(DirectoryReferTest, FolderDialogWithFilesListsTheChosenFolder) {
    script("folder " + m_folder.string() + "\nfolder " + m_folder.string() + "\n");
    Names files;
    // The bool picks the depth: false gives the narrow list, true the wide one that includes
    // sub/c.CSV.
    EXPECT_EQ(m_refer.openDialogWithFiles(std::nullopt, false, std::nullopt, &files), folderUrl());
    EXPECT_EQ(files, urls({"a.csv", "b.txt", "sub"}));
    EXPECT_EQ(m_refer.openDialogWithFiles(std::nullopt, true, Names{"csv"}, &files), folderUrl());
    EXPECT_EQ(files, urls({"a.csv", "sub/c.CSV"}));
}

TEST_F(DirectoryReferTest, WithoutScriptOrDisplayTheDialogFails) {
    const char* display = std::getenv("DISPLAY");
    // The pointer from getenv may not stay valid once the environment changes, so the value is
    // copied before the variable is unset.
    const std::string saved = display ? display : "";
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    StderrCapture log;
    EXPECT_EQ(m_refer.openDialog(std::nullopt), "S_FALSE");
    EXPECT_NE(log.text().find("] フォルダ参照ダイアログ(Fail:runModal)\n"), std::string::npos);
    if (display)
        ::setenv("DISPLAY", saved.c_str(), 1);
}

// ---- the desktop's chooser, on a virtual display ----

// An X server of our own for one test; skipped where none can be started.
class VirtualDisplay {
public:
    // With -displayfd the server picks a free display number itself and writes it to the given
    // descriptor. After construction m_display is non-empty only if a client connection has
    // worked; otherwise it is empty and the destructor still cleans up what was started.
    VirtualDisplay() {
        int ready[2];
        if (::access("/usr/bin/Xvfb", X_OK) != 0 || ::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            // Only standard error is silenced. The write end of the pipe survives exec because
            // plain pipe() sets no close-on-exec flag.
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, STDERR_FILENO);
            ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp",
                    "-noreset", "-screen", "0", "1024x768x24", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        // The server writes its number and then a line break: read up to the line break, and
        // keep the pipe open while it runs, or its second write fails and it quits.
        m_readyFd = ready[0];
        std::string number;
        // The ten seconds apply to each byte. If the server or the exec fails, the last write end
        // closes and read returns 0, which ends the loop without waiting out the timeout.
        pollfd wait = {m_readyFd, POLLIN, 0};
        char c = 0;
        while (m_pid > 0 && ::poll(&wait, 1, 10000) == 1 && ::read(m_readyFd, &c, 1) == 1 &&
               c != '\n') {
            number += c;
        }
        // After a timeout or a closed pipe c still holds the last digit or 0, so a number cut
        // short is not used. The bytes 9, 9 and a line break give ":99".
        if (c == '\n' && !number.empty())
            m_display = ":" + number;
        // The server may take a moment after announcing its number before it takes clients,
        // and GTK does not try a display twice.
        for (int attempt = 0; !m_display.empty() && attempt < 100; ++attempt) {
            // A hundred tries with 100 ms between them limit the wait to roughly ten seconds.
            if (Display* probe = XOpenDisplay(m_display.c_str())) {
                XCloseDisplay(probe);
                return;
            }
            ::usleep(100000);
        }
        // Reached without a working connection; the empty name tells the test to skip.
        m_display.clear();
    }
    // The server is stopped before its pipe is closed, and waitpid reaps it. The check on m_pid
    // matters: it is -1 when nothing was started, and kill with -1 would signal every process the
    // user may signal.
    ~VirtualDisplay() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_readyFd >= 0)
            ::close(m_readyFd);
    }
    const std::string& name() const { return m_display; }

private:
    pid_t m_pid = -1;
    int m_readyFd = -1;
    std::string m_display;
};

// Plays the user: waits for the chooser window, then answers it.
struct Answerer {
    GtkResponseType response;
    int ticks = 0;
    bool answered = false;

    // GLib calls this every 100 ms from the main loop that runs the dialog. The data pointer is an
    // Answerer on the test's stack, so that object has to outlive the dialog call.
    static gboolean tick(gpointer data) {
        auto* self = static_cast<Answerer*>(data);
        if (++self->ticks > 100)
            return G_SOURCE_REMOVE;  // ten seconds: give up
        GList* windows = gtk_window_list_toplevels();
        for (GList* it = windows; it; it = it->next) {
            // A visible chooser is answered from the fifth tick on, about half a second in,
            // because GTK loads the start folder asynchronously.
            if (GTK_IS_FILE_CHOOSER_DIALOG(it->data) &&
                gtk_widget_get_visible(GTK_WIDGET(it->data)) && self->ticks >= 5) {
                gtk_dialog_response(GTK_DIALOG(it->data), self->response);
                self->answered = true;
            }
        }
        // The caller owns the list but not the windows in it, so only the list cells are freed.
        g_list_free(windows);
        return self->answered ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
    }
};

TEST_F(DirectoryReferTest, DesktopChooserAnswersOnAVirtualDisplay) {
    VirtualDisplay display;
    if (display.name().empty())
        GTEST_SKIP() << "no Xvfb here";
    ::setenv("DISPLAY", display.name().c_str(), 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    ::unsetenv("GTK_USE_PORTAL");
    // gtk_init_check returns false where gtk_init would end the whole test program.
    if (!gtk_init_check(nullptr, nullptr))
        GTEST_SKIP() << "GTK cannot open " << display.name();

    Answerer accept{GTK_RESPONSE_ACCEPT};
    g_timeout_add(100, &Answerer::tick, &accept);
    // The chooser starts in m_folder, and accepting it unchanged must give back that folder as a
    // URL.
    EXPECT_EQ(m_refer.openDialog(m_folder.string()), folderUrl());
    EXPECT_TRUE(accept.answered);

    Answerer cancel{GTK_RESPONSE_CANCEL};
    g_timeout_add(100, &Answerer::tick, &cancel);
    StderrCapture log;
    Names files = {"untouched"};
    // A cancel in the real chooser must have the same result as the scripted one: S_FALSE, the
    // list untouched and the same log text.
    EXPECT_EQ(m_refer.openDialogWithFiles(m_folder.string(), false, std::nullopt, &files),
              "S_FALSE");
    EXPECT_TRUE(cancel.answered);
    EXPECT_EQ(files, Names{"untouched"});
    EXPECT_NE(log.text().find("] キャンセルボタン押下\n"), std::string::npos);
}

}  // namespace
}  // namespace pemmet_test
