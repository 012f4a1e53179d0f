#include "SignalHandler.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "CLAppGroupsOperation.h"
#include "CLPlatformLog.h"

namespace {

// Delivered to the process: handled on the waiting thread. SIGCHLD and SIGCONT are left out:
// on Linux they end nothing (a dialog's helper process ending sends SIGCHLD, for one).
constexpr int kTerminationSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGXCPU, SIGXFSZ};
// Raised on the thread that faulted: a minimal handler only wakes the waiting thread.
constexpr int kFaultSignals[] = {SIGILL, SIGTRAP, SIGABRT, SIGFPE, SIGBUS, SIGSEGV, SIGSYS};

std::mutex g_providerMutex;
CLCurrentUidProvider g_currentUid;
std::once_flag g_installOnce;
bool g_installed = false;
pthread_t g_waiter;
volatile sig_atomic_t g_faultSignal = 0;
volatile sig_atomic_t g_waiterStarted = 0;

int wakeSignal() {
    return SIGRTMIN + 3;
}

void endProcess() {
    std::fflush(nullptr);
    ::_exit(0);
}

extern "C" void onFault(int signalNumber) {
    // A fault while the waiting thread itself does the work cannot wait for it.
    if (g_waiterStarted && pthread_equal(pthread_self(), g_waiter))
        ::_exit(0);
    g_faultSignal = signalNumber;
    ::kill(::getpid(), wakeSignal());
    for (;;)
        ::pause();
}

sigset_t waitedSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signalNumber : kTerminationSignals)
        sigaddset(&set, signalNumber);
    sigaddset(&set, wakeSignal());
    return set;
}

void* waitForSignals(void*) {
    const sigset_t set = waitedSignals();
    for (;;) {
        int received = 0;
        if (sigwait(&set, &received) != 0)
            continue;
        const bool fault = received == wakeSignal();
        const int signalNumber = fault ? static_cast<int>(g_faultSignal) : received;
        signalHandler(signalNumber);
        if (fault) {
            // The handler gave up without ending the process: let the fault take its course.
            ::signal(signalNumber, SIG_DFL);
            ::raise(signalNumber);
        }
    }
    return nullptr;
}

std::optional<std::string> currentUid() {
    std::lock_guard lock(g_providerMutex);
    return g_currentUid ? g_currentUid() : std::nullopt;
}

bool install() {
    const sigset_t set = waitedSignals();
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
        return false;
    if (pthread_create(&g_waiter, nullptr, waitForSignals, nullptr) != 0)
        return false;
    g_waiterStarted = 1;
    pthread_detach(g_waiter);

    struct sigaction action {};
    action.sa_handler = onFault;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kFaultSignals) {
        if (sigaction(signalNumber, &action, nullptr) != 0)
            return false;
    }
    return true;
}

}  // namespace

void signalHandler(int signalNumber) {
    try {
        CL_LOG("signal No =(%d)", signalNumber);
        const auto uid = currentUid();
        CL_LOG("uid=(%s)", uid ? uid->c_str() : "(null)");
        if (!uid)
            endProcess();

        std::optional<CLStoreError> error;
        // The visit may be over and its folder removed: never make it again.
        auto store = CLAppGroupsOperation::initExisting(*uid, &error);
        if (!store) {
            CL_LOG("シグナルハンドラ処理に失敗");
        } else {
            static const char* const kKeys[][2] = {
                {"errorCode", CLStoreError::kDomain},
                {"errCode", CLStoreError::kDomain},
                {"detailErrorInfo", CLStoreError::kDetailErrorInfo},
                {"result", "E_FAIL"},
            };
            for (const auto& [key, value] : kKeys) {
                store->setAppGroup(key, value, &error);
                if (error)
                    CL_LOG("シグナルハンドラ処理に失敗");
            }
        }
        endProcess();
    } catch (const std::exception& e) {
        CL_LOG("シグナルハンドラ処理に失敗(%s:%s)", CLExceptionName(e).c_str(), e.what());
    }
}

bool installSignalHandler(CLCurrentUidProvider provider) {
    {
        std::lock_guard lock(g_providerMutex);
        g_currentUid = std::move(provider);
    }
    try {
        std::call_once(g_installOnce, [] { g_installed = install(); });
    } catch (const std::exception& e) {
        CL_LOG("シグナルハンドラの設定に失敗(%s:%s)", CLExceptionName(e).c_str(), e.what());
        return false;
    }
    if (!g_installed)
        CL_LOG("シグナルハンドラの設定に失敗");
    return g_installed;
}
