/*
 * Runs a checker over a list of targets, here or in forked worker processes, and hands the results
 * to deliver in target order. The parent sends target numbers down one pipe per worker and reads
 * length-prefixed CBOR answers from another; since fork copies the target list, a number is enough
 * to name a target. A worker answers in the order it was asked, so its pending queue tells which
 * target each answer belongs to. Early answers wait in ready for the lower numbers. A dead worker
 * costs the target heading its queue; the rest are handed out again.
 */
#include "QuarvelCheckPool.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;
using Verdict = QuarvelCheckFileResult::Verdict;

// A frame is its length (8 bytes, host order: both ends are this program) and its bytes.
constexpr std::uint64_t kMaxFrameBytes = std::uint64_t{1} << 32;
constexpr int kWorkerFailedStatus = 3;

// A pipe may take only part of the data: if 60 of 100 bytes are taken, the next write starts at
// byte 60 with 40 to go.
bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The target numbers a worker is sent (8 bytes each, host order), read as many at a time as
// have arrived: the parent sends several at once.
class IndexReader {
public:
    explicit IndexReader(int fd) : m_fd(fd) {}

    // False at the end of the input or on an error.
    bool Next(std::uint64_t& index) {
        // Reads only when fewer than 8 bytes are left. After 20 bytes arrive, two numbers are
        // handed out; the last 4 bytes then move to the front and the next read appends to them,
        // so a number split between reads is put together again.
        while (m_nEnd - m_nBegin < sizeof index) {
            std::memmove(m_buffer, m_buffer + m_nBegin, m_nEnd - m_nBegin);
            m_nEnd -= m_nBegin;
            m_nBegin = 0;
            const ssize_t got = ::read(m_fd, m_buffer + m_nEnd, sizeof m_buffer - m_nEnd);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return false;
            }
            m_nEnd += static_cast<std::size_t>(got);
        }
        std::memcpy(&index, m_buffer + m_nBegin, sizeof index);
        m_nBegin += sizeof index;
        return true;
    }

private:
    int m_fd;
    char m_buffer[512];
    std::size_t m_nBegin = 0;
    std::size_t m_nEnd = 0;
};

// Words a waitpid status for the reason text: a worker that called _exit(3) gives "exit status 3".
std::string Ended(int status) {
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const char* name = ::strsignal(signal);
        return "signal " + std::to_string(signal) +
               (name != nullptr ? std::string(" (") + name + ")" : "");
    }
    if (WIFEXITED(status)) {
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
    return "status " + std::to_string(status);
}

QuarvelCheckPool::Results WorkerFailed(const QuarvelCheckTarget& target, const std::string& why) {
    QuarvelCheckFileResult result;
    result.strPath = target.strPath;
    result.strCommand = target.Command();
    result.strReportId = target.strReportId;
    result.strVersion = target.strVersion;
    result.verdict = Verdict::kNotExamined;
    result.strReason = "the check did not finish: " + why;
    return {result};
}

// The child's side: checks the targets whose numbers arrive on `in` until it closes.
[[noreturn]] void ServeTargets(const std::vector<QuarvelCheckTarget>& targets,
                               const QuarvelCheckPool::Checker& check, int in, int out) {
    int status = 0;
    try {
        IndexReader indices(in);
        std::uint64_t index = 0;
        while (indices.Next(index)) {
            if (index >= targets.size()) {
                status = kWorkerFailedStatus;
                break;
            }
            // The length and the answer go in one write.
            std::string frame(sizeof(std::uint64_t), '\0');
            frame += QuarvelCheckPool::Serialise(check(targets[index]));
            // The frame began with 8 placeholder bytes; the length written over them counts only
            // the answer. A frame of 108 bytes therefore carries the number 100.
            const std::uint64_t size = frame.size() - sizeof size;
            std::memcpy(frame.data(), &size, sizeof size);
            if (!WriteAll(out, frame.data(), frame.size())) {
                status = kWorkerFailedStatus;
                break;
            }
        }
    } catch (...) {
        // An exception must not leave this function: the child would unwind into its copy of the
        // parent's code. Answers written earlier stay readable in the pipe.
        status = kWorkerFailedStatus;
    }
    // Skips the parent's exit handlers and buffered output, which belong to the parent.
    ::_exit(status);
}

// A slot for one process: pid is -1 when none runs. A pid with toWorker at -1 is a worker that
// gets no more targets but may still have answers in its pipe.
struct Worker {
    pid_t pid = -1;
    int toWorker = -1;
    int fromWorker = -1;
    std::deque<std::size_t> pending;  // targets sent, in the order the answers come
    std::string received;             // bytes of answers not yet taken
};

void CloseFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Reaps the worker; its status, or -1.
int Reap(Worker& worker) {
    // Both pipes are closed before the wait: an idle worker then sees the end of its input, and
    // one blocked on a write gets an error, so neither keeps waitpid waiting. A worker in the
    // middle of a check is waited for until that check ends.
    CloseFd(worker.toWorker);
    CloseFd(worker.fromWorker);
    int status = -1;
    while (worker.pid > 0 && ::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
    }
    worker.pid = -1;
    return status;
}

// Owns the processes: the destructor reaps whatever still runs, also when an exception leaves
// RunInWorkers. The target list and the checker are held by reference and must outlive it.
class Workers {
public:
    Workers(const std::vector<QuarvelCheckTarget>& targets, const QuarvelCheckPool::Checker& check)
        : m_targets(targets), m_check(check) {}
    ~Workers() {
        for (Worker& worker : m_workers) {
            Reap(worker);
        }
    }

    std::vector<Worker>& All() { return m_workers; }

    // A new worker in slot i (false when the system refuses one).
    bool Start(std::size_t i) {
        // Element 0 of a pipe is read and element 1 written. Parent and child must each close the
        // two ends they do not use: a reader sees the end of the input only when no process still
        // holds the writing end.
        int toWorker[2];
        int fromWorker[2];
        if (::pipe2(toWorker, O_CLOEXEC) != 0) {
            return false;
        }
        if (::pipe2(fromWorker, O_CLOEXEC) != 0) {
            ::close(toWorker[0]);
            ::close(toWorker[1]);
            return false;
        }
        // The child gets a copy of unwritten output buffers; emptying them first keeps the same
        // text from being printed by both.
        std::cout.flush();
        std::cerr.flush();
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The other workers' pipes stay with the parent: a worker that held them would keep
            // another worker from seeing the end of its input.
            for (Worker& other : m_workers) {
                CloseFd(other.toWorker);
                CloseFd(other.fromWorker);
            }
            ::close(toWorker[1]);
            ::close(fromWorker[0]);
            ServeTargets(m_targets, m_check, toWorker[0], fromWorker[1]);
        }
        ::close(toWorker[0]);
        ::close(fromWorker[1]);
        if (pid < 0) {
            ::close(toWorker[1]);
            ::close(fromWorker[0]);
            return false;
        }
        // Overwrites the slot without closing anything, so Start needs a slot that is new or was
        // reaped, and Resize must have made it.
        Worker& worker = m_workers[i];
        worker = Worker{};
        worker.pid = pid;
        worker.toWorker = toWorker[1];
        worker.fromWorker = fromWorker[0];
        return true;
    }

    void Resize(std::size_t count) { m_workers.resize(count); }

private:
    const std::vector<QuarvelCheckTarget>& m_targets;
    const QuarvelCheckPool::Checker& m_check;
    std::vector<Worker> m_workers;
};

// Ignores SIGPIPE while it lives: a worker that died must not take the parent with it when the
// parent writes to its pipe.
class IgnoreBrokenPipes {
public:
    // Forked workers inherit the ignored signal too: when the parent has closed its end, a
    // worker's write fails and it leaves through kWorkerFailedStatus.
    IgnoreBrokenPipes() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, &m_saved);
    }
    ~IgnoreBrokenPipes() { ::sigaction(SIGPIPE, &m_saved, nullptr); }

private:
    struct sigaction m_saved {};
};

}  // namespace

QuarvelCheckPool::QuarvelCheckPool(std::size_t jobs, Checker check, Warm warm)
    : m_nJobs(jobs == 0 ? Cores() : jobs), m_check(std::move(check)), m_warm(std::move(warm)) {}

std::size_t QuarvelCheckPool::Cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the cores this process is allowed to run on, so one bound to 2 of 16 cores gets 2.
    // The call fails when the system's mask does not fit into cpu_set_t; the online count then
    // serves.
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        return std::max(1, CPU_COUNT(&set));
    }
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<std::size_t>(online) : 1;
}

void QuarvelCheckPool::Run(const std::vector<QuarvelCheckTarget>& targets,
                           const Deliver& deliver) const {
    // On the direct path m_warm is not called, and an exception from the checker reaches the
    // caller instead of becoming a kNotExamined result.
    if (m_nJobs <= 1 || targets.size() <= 1) {
        RunHere(targets, deliver);
    } else {
        RunInWorkers(targets, deliver);
    }
}

void QuarvelCheckPool::RunHere(const std::vector<QuarvelCheckTarget>& targets,
                               const Deliver& deliver) const {
    for (std::size_t i = 0; i < targets.size(); ++i) {
        deliver(i, m_check(targets[i]));
    }
}

void QuarvelCheckPool::RunInWorkers(const std::vector<QuarvelCheckTarget>& targets,
                                    const Deliver& deliver) const {
    // Must come before the first fork: memory filled here is inherited by the workers,
    // replacements started later included.
    if (m_warm) {
        m_warm(targets);
    }
    const IgnoreBrokenPipes ignoreBrokenPipes;
    Workers workers(targets, m_check);
    const std::size_t count = std::min(m_nJobs, targets.size());
    workers.Resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (!workers.Start(i)) {
            throw std::runtime_error("cannot start a worker process: " +
                                     std::string(std::strerror(errno)));
        }
    }
    // How far handing out may run ahead of delivery. Without this limit one slow target would let
    // the finished results behind it pile up in ready.
    const std::size_t ahead = count * kAheadPerWorker;
    std::size_t next = 0;           // the next new target to hand out
    std::deque<std::size_t> again;  // targets of a dead worker that it never began
    std::size_t delivered = 0;      // targets delivered so far
    std::map<std::size_t, Results> ready;

    // The worker died or broke its answers: the target it was checking fails, the ones queued
    // behind it go to another worker.
    const auto fail = [&](Worker& worker, const std::string& why) {
        const int status = Reap(worker);
        if (!worker.pending.empty()) {
            // The head of the queue is the oldest target without an answer. If 5, 8 and 9 were
            // pending, 5 is reported as not finished and 8 and 9 go back into again, sorted
            // because delivery waits for the lowest number.
            const std::size_t index = worker.pending.front();
            worker.pending.pop_front();
            ready[index] =
                WorkerFailed(targets[index],
                             why.empty() ? "its worker process ended with " + Ended(status) : why);
            again.insert(again.begin(), worker.pending.begin(), worker.pending.end());
            std::sort(again.begin(), again.end());
            worker.pending.clear();
        }
        worker.received.clear();
    };
    // Takes every whole answer out of what the worker sent; false when one is unreadable.
    const auto takeAnswers = [&](Worker& worker) {
        while (worker.received.size() >= sizeof(std::uint64_t) && !worker.pending.empty()) {
            std::uint64_t size = 0;
            std::memcpy(&size, worker.received.data(), sizeof size);
            if (size == 0 || size > kMaxFrameBytes) {
                return false;
            }
            // Only part of the answer is here: with 60 bytes received and a length of 100, 52 is
            // less than 100 and the bytes stay for the next read.
            if (worker.received.size() - sizeof size < size) {
                return true;
            }
            Results results;
            if (!Deserialise(worker.received.substr(sizeof size, size), results)) {
                return false;
            }
            worker.received.erase(0, sizeof size + size);
            ready[worker.pending.front()] = std::move(results);
            worker.pending.pop_front();
        }
        // Bytes left over with no target pending answer nothing that was asked, so the stream is
        // no longer in step.
        return worker.received.empty() || !worker.pending.empty();
    };

    while (delivered < targets.size()) {
        // Keep every worker's queue full, within the window of the next target to print.
        bool startFailed = false;
        for (std::size_t i = 0; i < workers.All().size(); ++i) {
            Worker& worker = workers.All()[i];
            // Its input was closed after a failed write. It gets no new targets, but its slot
            // stays taken until its remaining answers are read.
            const bool stopped = worker.pid >= 0 && worker.toWorker < 0;
            // The targets handed to this worker now, sent in one write.
            std::vector<std::uint64_t> batch;
            // Targets in again come first and skip the window test, since they were inside the
            // window when first handed out.
            while (!stopped && worker.pending.size() < kAheadPerWorker &&
                   (!again.empty() || (next < targets.size() && next < delivered + ahead))) {
                if (worker.pid < 0 && !workers.Start(i)) {
                    startFailed = true;
                    break;
                }
                std::size_t index = next;
                if (again.empty()) {
                    ++next;
                } else {
                    index = again.front();
                    again.pop_front();
                }
                worker.pending.push_back(index);
                batch.push_back(index);
            }
            if (!batch.empty() &&
                !WriteAll(worker.toWorker, batch.data(), batch.size() * sizeof batch[0])) {
                // The worker is gone. The answers it sent before are still to be read (its end
                // shows in the poll below); the targets of this batch are handed out again.
                worker.pending.erase(
                    worker.pending.end() - static_cast<std::ptrdiff_t>(batch.size()),
                    worker.pending.end());
                again.insert(again.begin(), batch.begin(), batch.end());
                std::sort(again.begin(), again.end());
                CloseFd(worker.toWorker);
                // With nothing older pending it would never be polled, so it is reaped here and
                // the slot can be started anew.
                if (worker.pending.empty()) {
                    Reap(worker);
                    worker.received.clear();
                }
            }
        }
        // Print what is next in order.
        for (auto it = ready.find(delivered); it != ready.end(); it = ready.find(delivered)) {
            Results results = std::move(it->second);
            ready.erase(it);
            deliver(delivered++, std::move(results));
        }
        if (delivered >= targets.size()) {
            break;
        }
        std::vector<pollfd> waiting;
        std::vector<Worker*> owners;
        for (Worker& worker : workers.All()) {
            if (!worker.pending.empty()) {
                waiting.push_back(pollfd{worker.fromWorker, POLLIN, 0});
                owners.push_back(&worker);
            }
        }
        if (waiting.empty()) {
            // Every worker is idle: more is handed out above, unless no worker could be started,
            // when the next target is reported rather than waited for.
            if (!startFailed) {
                continue;
            }
            if (ready.count(delivered) == 0 && next >= targets.size() && again.empty()) {
                throw std::runtime_error("no worker process could be started");
            }
            if (ready.count(delivered) == 0) {
                // Nothing is pending here, so the lowest number in again, or else next, is the one
                // delivery waits for. Marking it failed lets the loop advance, and if targets
                // remain the next round tries to start a worker again.
                std::size_t index = next;
                if (again.empty()) {
                    ++next;
                } else {
                    index = again.front();
                    again.pop_front();
                }
                ready[index] = WorkerFailed(targets[index], "no worker process could be started");
            }
            continue;
        }
        if (::poll(waiting.data(), waiting.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error("waiting for the workers failed: " +
                                     std::string(std::strerror(errno)));
        }
        for (std::size_t w = 0; w < waiting.size(); ++w) {
            if (waiting[w].revents == 0) {
                continue;
            }
            Worker& worker = *owners[w];
            char buffer[65536];
            // One read per reported pipe, so it does not block; the next poll reports what did not
            // fit. A result of 0 means the worker is gone and nothing is left to read.
            const ssize_t got = ::read(worker.fromWorker, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                fail(worker, "");
                continue;
            }
            worker.received.append(buffer, static_cast<std::size_t>(got));
            if (!takeAnswers(worker)) {
                fail(worker, "its worker process sent an unreadable answer");
            }
        }
    }
}

// Fields travel by position without names, so the order here and the indexes in Deserialise must
// change together: in a result, 8 holds the entries and 9 bListedOnly.
std::string QuarvelCheckPool::Serialise(const Results& results) {
    Json list = Json::array();
    for (const QuarvelCheckFileResult& result : results) {
        Json entries = Json::array();
        for (const QuarvelCheckEntry& entry : result.vecEntries) {
            entries.push_back(Json::array(
                {entry.nLine, entry.nColumn, entry.strColumnName, entry.strValue, entry.strCode,
                 entry.strMessage, entry.strExpected, entry.strReason, entry.strFault, entry.bNote,
                 entry.nDateFirstColumn, entry.nDateLastColumn, entry.vecDateValues}));
        }
        list.push_back(
            Json::array({result.strPath, result.strCommand, result.strReportId, result.strVersion,
                         static_cast<int>(result.verdict), result.strReason, result.strNote,
                         result.record, entries, result.bListedOnly}));
    }
    // CBOR carries names and values byte for byte, also when they are not UTF-8.
    const std::vector<std::uint8_t> bytes = Json::to_cbor(list);
    return std::string(bytes.begin(), bytes.end());
}

// Leaves results untouched unless the whole answer was read. Malformed CBOR, a missing position or
// a wrong type throws and ends as false.
bool QuarvelCheckPool::Deserialise(const std::string& bytes, Results& results) {
    try {
        const Json list = Json::from_cbor(bytes);
        Results read;
        for (const Json& item : list) {
            QuarvelCheckFileResult result;
            result.strPath = item.at(0).get<std::string>();
            result.strCommand = item.at(1).get<std::string>();
            result.strReportId = item.at(2).get<std::string>();
            result.strVersion = item.at(3).get<std::string>();
            const int verdict = item.at(4).get<int>();
            // kSkipped is taken as the highest value, so a verdict added after it needs a change
            // here or its answers count as unreadable.
            if (verdict < 0 || verdict > static_cast<int>(Verdict::kSkipped)) {
                return false;
            }
            result.verdict = static_cast<Verdict>(verdict);
            result.strReason = item.at(5).get<std::string>();
            result.strNote = item.at(6).get<std::string>();
            result.record = item.at(7);
            result.bListedOnly = item.at(9).get<bool>();
            for (const Json& e : item.at(8)) {
                QuarvelCheckEntry entry;
                entry.nLine = e.at(0).get<std::size_t>();
                entry.nColumn = e.at(1).get<std::size_t>();
                entry.strColumnName = e.at(2).get<std::string>();
                entry.strValue = e.at(3).get<std::string>();
                entry.strCode = e.at(4).get<std::string>();
                entry.strMessage = e.at(5).get<std::string>();
                entry.strExpected = e.at(6).get<std::string>();
                entry.strReason = e.at(7).get<std::string>();
                entry.strFault = e.at(8).get<std::string>();
                entry.bNote = e.at(9).get<bool>();
                entry.nDateFirstColumn = e.at(10).get<std::size_t>();
                entry.nDateLastColumn = e.at(11).get<std::size_t>();
                entry.vecDateValues = e.at(12).get<std::vector<std::string>>();
                result.vecEntries.push_back(std::move(entry));
            }
            read.push_back(std::move(result));
        }
        results = std::move(read);
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}
