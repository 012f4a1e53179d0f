// The public calls made from several threads at once: each call waits for the one running and
// gives the same record as when it is made alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CLICsvConvXML.h"
#include "TestTempDir.h"

namespace {

const std::string kSource = LUMBRA_SOURCE_DIR;

// A record in one line, for comparing and for the failure message.
std::string Describe(const CLICsvConvResultXML* record) {
    if (record == nullptr) {
        return "no record";
    }
    return record->Result + " [" + record->DetailErrorInfo + "] " +
           std::to_string(record->Conformity);
}

// Entry i of the record is spread over parallel arrays, and the five printed here are read with
// the index of CsvFileNameArray, so each of them must be at least as long as that one.
std::string Describe(const CLICsvConvXbrlResultXML* record) {
    if (record == nullptr) {
        return "no record";
    }
    std::string text = record->Result + " [" + record->DetailErrorInfo + "] " +
                       std::to_string(record->XbrlCsvFileCount);
    for (std::size_t i = 0; i < record->CsvFileNameArray.size(); ++i) {
        text += " | " + record->CsvFileNameArray[i] + " " + record->CheckResultArray[i] + " " +
                record->XbrlTypeArray[i] + " " + record->CorporateNameArray[i] + " " +
                record->DetailErrorInfoArray[i];
    }
    return text;
}

TEST(LibraryThreads, CallsFromSeveralThreadsAtOnceGiveTheRecordsOfCallsMadeAlone) {
    // The value is copied into a string because setenv may invalidate the pointer that getenv
    // returned. Afterwards the pointer serves only to tell an unset variable from a set one.
    const char* const savedBundle = std::getenv("QUARVEL_BUNDLE_PATH");
    const std::string saved = savedBundle != nullptr ? savedBundle : "";
    // The environment is changed before the first thread starts and put back after the last has
    // ended, since setenv must not run while another thread may be reading the environment.
    setenv("QUARVEL_BUNDLE_PATH", (kSource + "/Quarvel/resources").c_str(), 1);
    TestTempDir dir;
    // Each call made by a thread of its own, described as a text. A write goes to a file of the
    // thread's own and reads the file back.
    using Call = std::function<std::string(CLICsvConvXML&, int thread)>;
    // The position in this list is the key that ties a call to its expected text in `alone`.
    const std::vector<Call> calls = {
        [](CLICsvConvXML& library, int) {
            return Describe(
                library
                    .CsvCheckToDetailAccountTitle2(
                        (kSource + "/samples/detail/HOI020_4.0_content-errors.csv").c_str(), "4.0")
                    .get());
        },
        [](CLICsvConvXML& library, int) {
            return Describe(library
                                .CsvCheckToDetailAccountTitle(
                                    (kSource + "/samples/detail/HOI010_4.0.csv").c_str(), "4.0")
                                .get());
        },
        [](CLICsvConvXML& library, int) {
            return Describe(library
                                .CsvCheckToAppendedTable(
                                    (kSource + "/samples/forms/HOB016_6.0.csv").c_str(), "6.0")
                                .get());
        },
        [](CLICsvConvXML& library, int) {
            return Describe(
                library.CsvCheckToXbrl2((kSource + "/samples/xbrl/faults").c_str(), "3.0").get());
        },
        [&dir](CLICsvConvXML& library, int thread) {
            // The thread number keeps the writers off each other's files. The path does not appear
            // in the returned text, so the result of thread 3 can still be compared with the one
            // thread 0 gave alone.
            const std::string path = dir.str() + "/out" + std::to_string(thread) + ".csv";
            const auto record = library.CsvWrite(path.c_str(), "科目,金額\r\n㈱,1\r\n");
            return Describe(record.get()) + " " + ReadBytes(path);
        },
        [&dir](CLICsvConvXML& library, int thread) {
            const std::string path = dir.str() + "/refused" + std::to_string(thread) + ".csv";
            return Describe(library.CsvWrite(path.c_str(), "a\u200bb").get());
        },
    };
    std::vector<std::string> alone;
    // The expected texts come from the library itself, one call after the other with a new object
    // each, before there is a second thread.
    for (const Call& call : calls) {
        CLICsvConvXML library;
        alone.push_back(call(library, 0));
    }

    constexpr int kThreads = 4;
    constexpr int kRounds = 3;
    std::mutex failuresLock;
    std::vector<std::string> failures;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        // The thread number is captured by value because the loop changes it while the threads
        // run. The rest is captured by reference, which holds because the threads are joined
        // before those locals go away.
        threads.emplace_back([&, thread] {
            CLICsvConvXML library;
            // Every thread starts at another call, so that different calls meet.
            for (int step = 0; step < kRounds * static_cast<int>(calls.size()); ++step) {
                // With six calls, thread 0 begins at call 0 and thread 3 at call 3. The 18 steps
                // take each thread through the whole list three times.
                const std::size_t index = static_cast<std::size_t>(step + thread) % calls.size();
                const std::string record = calls[index](library, thread);
                // `alone` is no longer changed once the threads run, so it is read without the
                // lock; only `failures` is written by several threads.
                if (record != alone[index]) {
                    const std::lock_guard<std::mutex> hold(failuresLock);
                    failures.push_back("call " + std::to_string(index) + ": " + record +
                                       "\n  alone: " + alone[index]);
                }
            }
        });
    }
    // Joining comes first, so that `failures` can be read without the lock and no call is still
    // running when the bundle path changes back.
    for (std::thread& thread : threads) {
        thread.join();
    }
    // The streamed text is evaluated only when the expectation fails, so failures[0] is not
    // touched while the list is empty.
    EXPECT_TRUE(failures.empty()) << failures.size() << " records differ, first " << failures[0];
    if (savedBundle != nullptr) {
        setenv("QUARVEL_BUNDLE_PATH", saved.c_str(), 1);
    } else {
        unsetenv("QUARVEL_BUNDLE_PATH");
    }
}

}  // namespace
