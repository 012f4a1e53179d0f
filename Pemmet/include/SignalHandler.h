#ifndef PEMMET_SIGNALHANDLER_H
#define PEMMET_SIGNALHANDLER_H

#include <functional>
#include <optional>
#include <string>

// The host's signal handling. installSignalHandler() blocks the termination signals in the
// calling thread (call it first thing in main, before any other thread starts, so every thread
// inherits the mask) and starts a thread that waits for them with sigwait and then runs
// signalHandler there. Fault signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT, SIGSYS)
// get a minimal async-signal-safe handler that only wakes that thread and waits for it.
//
// Signals handled: SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGFPE, SIGBUS, SIGSEGV,
// SIGSYS, SIGPIPE, SIGTERM, SIGXCPU, SIGXFSZ. SIGCHLD and SIGCONT keep their default (they end
// nothing on Linux); SIGSTOP cannot be caught.

// Answers the host's current unique id (none before the first URL event). Called on the
// signal thread; it must not block for long.
using CLCurrentUidProvider = std::function<std::optional<std::string>()>;

// Logs the signal and the current unique id; with an id whose uid folder still exists, stores
// "errorCode", "errCode", "detailErrorInfo" and "result" = "E_FAIL" in its data file (a removed
// folder is not made again); ends the process with status 0.
void signalHandler(int signalNumber);

// Installs the handling once per process; returns false (logged) when it could not.
bool installSignalHandler(CLCurrentUidProvider currentUid);

#endif
