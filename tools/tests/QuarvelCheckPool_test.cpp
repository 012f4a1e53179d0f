// Checking by names on several worker processes: the output is that of checking one file after
// the other, and a worker that dies gives its file a clear "not examined", never success.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "CLCLoadResource.h"
#include "QuarvelCheckBatch.h"
#include "QuarvelCheckPool.h"

namespace fs = std::filesystem;

namespace {

// Tests the pool at three levels. CheckByNames drives a whole batch over the sample folders, so
// one job's text and status can serve as the baseline for several jobs. Below that, a
// QuarvelCheckPool is given made-up targets and a checking function that kills its own process for
// one of them, and the results arrive through a callback. Last, a result goes through Serialise
// and Deserialise without a process being started.
const fs::path kSamples = fs::path(LUMBRA_SOURCE_DIR) / "samples";

struct Output {
    std::string text;
    int status;
};

// Each call builds its own stream, report and batch, so two runs share no state and differ only in
// the arguments passed.
Output CheckByNames(const std::vector<std::string>& paths, std::size_t jobs, bool json) {
    std::ostringstream out;
    QuarvelCheckReport report(out, json, false);
    const int status =
        QuarvelCheckBatch(CLCLoadResource().getBundlePath(), jobs).Run(paths, report);
    return {out.str(), status};
}

TEST(Pool, WorkersGiveTheOutputOfCheckingOneFileAfterTheOther) {
    // Conforming, content errors, skipped names and a folder of statements, in name order.
    const std::vector<std::string> paths = {(kSamples / "forms").string(),
                                            (kSamples / "detail").string(),
                                            (kSamples / "xbrl" / "complete").string()};
    for (const bool json : {false, true}) {
        const Output one = CheckByNames(paths, 1, json);
        // Guards the baseline: two empty outputs would also compare equal, so the single-job run
        // must print more than 30 lines before the comparison means anything.
        ASSERT_GT(std::count(one.text.begin(), one.text.end(), '\n'), 30) << one.text;
        for (const std::size_t jobs : {2u, 3u}) {
            const Output many = CheckByNames(paths, jobs, json);
            EXPECT_EQ(many.text, one.text) << "-j " << jobs << (json ? " --json" : "");
            EXPECT_EQ(many.status, one.status);
        }
    }
}

// The path need not exist, because the checking function given to the pool below looks only at the
// name and opens nothing.
QuarvelCheckTarget Target(const std::string& name) {
    QuarvelCheckTarget target;
    target.kind = QuarvelCheckTarget::Kind::kBreakdown;
    target.strPath = name;
    return target;
}

TEST(Pool, AWorkerThatDiesLeavesItsFileNotExaminedAndTheOthersChecked) {
    // Each reason is a fragment the result's text must contain. An uncaught exception is expected
    // to show up as exit status 3, which keeps it apart from the plain exit with 7.
    const struct {
        const char* how;
        void (*die)();
        const char* reason;
    } cases[] = {
    // AddressSanitizer takes a segmentation fault itself and exits with status 1.
#if !defined(__SANITIZE_ADDRESS__)
        {"crash", [] { ::raise(SIGSEGV); }, "signal 11"},
#endif
        {"killed", [] { ::raise(SIGKILL); }, "signal 9"},
        {"exit", [] { ::_exit(7); }, "exit status 7"},
        {"exception", [] { throw std::runtime_error("lost"); }, "exit status 3"},
    };
    for (const auto& c : cases) {
        const std::vector<QuarvelCheckTarget> targets = {Target("a.csv"), Target("b.csv"),
                                                         Target("c.csv"), Target("d.csv")};
        // Two workers for four files: b.csv takes one of them down, and c.csv and d.csv must still
        // be checked.
        const QuarvelCheckPool pool(2, [&](const QuarvelCheckTarget& target) {
            if (target.strPath == "b.csv") {
                c.die();
            }
            QuarvelCheckFileResult result;
            result.strPath = target.strPath;
            result.verdict = QuarvelCheckFileResult::Verdict::kConforms;
            return QuarvelCheckPool::Results{result};
        });
        std::vector<std::string> order;
        std::vector<QuarvelCheckFileResult> all;
        // Runs in the test's own process, since it fills the local vectors read below. A failed
        // ASSERT here leaves only the callback, not the test; the name is then missing from the
        // order and the next assertion stops the case.
        pool.Run(targets, [&](std::size_t index, QuarvelCheckPool::Results&& results) {
            ASSERT_EQ(results.size(), 1u);
            order.push_back(targets[index].strPath);
            all.push_back(results[0]);
        });
        // Must be fatal: it proves there are four results in target order before all[1] to all[3]
        // are indexed.
        ASSERT_EQ(order, (std::vector<std::string>{"a.csv", "b.csv", "c.csv", "d.csv"})) << c.how;
        EXPECT_EQ(all[1].strPath, "b.csv");
        EXPECT_EQ(all[1].verdict, QuarvelCheckFileResult::Verdict::kNotExamined) << c.how;
        EXPECT_NE(all[1].strReason.find("did not finish"), std::string::npos) << all[1].strReason;
        EXPECT_NE(all[1].strReason.find(c.reason), std::string::npos) << all[1].strReason;
        for (const std::size_t i : {0u, 2u, 3u}) {
            EXPECT_EQ(all[i].verdict, QuarvelCheckFileResult::Verdict::kConforms) << c.how;
        }
    }
}

TEST(Pool, ResultsTravelByteForByte) {
    QuarvelCheckFileResult result;
    // The hex escape ends at the n, which is no hex digit; a name starting with a to f would be
    // swallowed into it.
    result.strPath = "dir/\x82\xa0name.csv";  // not UTF-8
    result.strCommand = "detail2";
    result.strReportId = "HOI020";
    result.strVersion = "4.0";
    result.verdict = QuarvelCheckFileResult::Verdict::kContentErrors;
    result.strNote = "note";
    result.record["Result"] = "E_FAIL";
    result.record["Conformity"] = 2;
    result.bListedOnly = true;
    // Filled by position, so a member added in the middle of the entry shifts the values after it.
    // Neighbouring strings differ so that a swap shows.
    result.vecEntries.push_back({2,
                                 6,
                                 "金額",
                                 "\xff\xfe",
                                 "HCL9620E",
                                 "message",
                                 "expected",
                                 "reason",
                                 "columns",
                                 false,
                                 6,
                                 9,
                                 {"4", "31", "05"}});
    QuarvelCheckPool::Results back;
    // The second, default-constructed result checks that an empty one still counts, giving a size
    // of 2.
    ASSERT_TRUE(QuarvelCheckPool::Deserialise(QuarvelCheckPool::Serialise({result, {}}), back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].strPath, result.strPath);
    EXPECT_EQ(back[0].verdict, result.verdict);
    EXPECT_EQ(back[0].record, result.record);
    ASSERT_EQ(back[0].vecEntries.size(), 1u);
    EXPECT_EQ(back[0].vecEntries[0].strValue, "\xff\xfe");
    // What the checker adds around the library's entries travels too.
    EXPECT_EQ(back[0].vecEntries[0].strExpected, "expected");
    EXPECT_EQ(back[0].vecEntries[0].strReason, "reason");
    EXPECT_EQ(back[0].vecEntries[0].strFault, "columns");
    EXPECT_TRUE(back[0].bListedOnly);
    EXPECT_EQ(back[0].vecEntries[0].strColumnName, "金額");
    EXPECT_EQ(back[0].vecEntries[0].nDateFirstColumn, 6u);
    EXPECT_EQ(back[0].vecEntries[0].nDateLastColumn, 9u);
    // Three values for the four columns 6 to 9 must come back as three, with the zero of "05"
    // kept.
    EXPECT_EQ(back[0].vecEntries[0].vecDateValues, (std::vector<std::string>{"4", "31", "05"}));
    // Malformed input is reported by the return value. It comes last because it reuses back, whose
    // contents are not read afterwards.
    EXPECT_FALSE(QuarvelCheckPool::Deserialise("not a result", back));
}

}  // namespace
