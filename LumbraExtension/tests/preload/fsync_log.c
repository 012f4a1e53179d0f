// Preloaded into the programs under test: every fsync call appends the path of the flushed file
// or folder, one a line, to the file named by LUMBRA_FSYNC_LOG, and then flushes as asked.
// The tests count flushes of the real programs this way, without tracing them.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static void logFlushedPath(int fd) {
    const char* log = getenv("LUMBRA_FSYNC_LOG");
    if (log == NULL || *log == '\0') {
        return;
    }
    char link[64];
    char path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0) {
        return;
    }
    path[length] = '\n';
    // One write of a line in append mode: lines of the two programs never mix.
    const int out = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (out >= 0) {
        if (write(out, path, (size_t)length + 1) < 0) {
            // nothing to do: the count comes out short and the test says so
        }
        close(out);
    }
}

int fsync(int fd) {
    static int (*next)(int) = NULL;
    if (next == NULL) {
        next = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    }
    logFlushedPath(fd);
    return next(fd);
}
