// quarvel-check PATH...: checks the targets on every core. The library serialises its calls
// within a process, so the work is spread over worker processes: each is forked once, checks one
// target at a time as the parent asks and sends the results back over a pipe. Results come out
// in the targets' order whatever order the workers finish in; at most a few targets per worker
// are ahead of the one printed next, so memory is bounded by the pool, not by the number of
// files.
//
// A worker that dies (a crash, the kernel's out-of-memory killer) or sends something unreadable
// gives the target it was checking a "not examined" result that says so; another worker takes its
// place and the targets queued behind it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "QuarvelCheckNames.h"
#include "QuarvelCheckReport.h"

class QuarvelCheckPool {
public:
    using Results = std::vector<QuarvelCheckFileResult>;
    using Checker = std::function<Results(const QuarvelCheckTarget&)>;
    // Called in the targets' order, in the calling process.
    using Deliver = std::function<void(std::size_t index, Results&& results)>;
    // Readies, in the parent before any worker is forked, what the checks of the targets share
    // (definitions read and parsed): every worker inherits it instead of reading it again.
    using Warm = std::function<void(const std::vector<QuarvelCheckTarget>&)>;

    // Targets queued per worker, and handed out ahead of the one printed next per worker, at
    // most.
    static constexpr std::size_t kAheadPerWorker = 4;

    // jobs: the worker processes; 1 checks in this process, 0 one per core.
    QuarvelCheckPool(std::size_t jobs, Checker check, Warm warm = {});

    // The processors this process may run on (at least 1).
    static std::size_t Cores();

    void Run(const std::vector<QuarvelCheckTarget>& targets, const Deliver& deliver) const;

    // The results as they travel from a worker to the parent; false for a text that is not one.
    static std::string Serialise(const Results& results);
    static bool Deserialise(const std::string& bytes, Results& results);

private:
    void RunHere(const std::vector<QuarvelCheckTarget>& targets, const Deliver& deliver) const;
    void RunInWorkers(const std::vector<QuarvelCheckTarget>& targets, const Deliver& deliver) const;

    std::size_t m_nJobs;
    Checker m_check;
    Warm m_warm;
};
