// The step runner of the request cycles: the first error ends the work, an exception is logged
// and recorded as the store error.
#include "CLRequestSteps.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Feeds the step runner small lambdas that return either nothing or a store error, then looks at
// which of them ran, which error was kept and what reached the logger. The first case covers
// errors that steps return; the second covers steps that throw, a logger that throws and a null
// logger. The lambdas write into locals through references, so those locals are declared before
// the runner.
TEST(CLRequestStepsTest, StepsAfterTheFirstRecordedErrorDoNotRun) {
    std::vector<std::string> logged;
    std::vector<int> ran;
    CLRequestSteps steps(
        [&](const std::exception& exception) { logged.push_back(exception.what()); });
    const auto step = [&](int number, bool fails) {
        // The number and the flag are copied because they are parameters that are gone once this
        // factory returns.
        return [&ran, number, fails]() -> std::optional<CLStoreError> {
            ran.push_back(number);
            if (fails) {
                return CLStoreError::make();
            }
            return std::nullopt;
        };
    };
    steps.run(step(1, false)).run(step(2, true)).run(step(3, false));
    // Step 2 notes its number before it fails, so it is listed; step 3 would have added a 3.
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    ASSERT_TRUE(steps.failed());
    EXPECT_EQ(steps.recorded()->domain, CLStoreError::kDomain);
    // Recorded directly, without a step, so skipping steps cannot be what keeps the first error.
    steps.record(CLStoreError{"other", 1, {}});
    EXPECT_EQ(steps.recorded()->domain, CLStoreError::kDomain) << "the first error stays";
    EXPECT_TRUE(logged.empty());
}

TEST(CLRequestStepsTest, ExceptionOfAStepIsLoggedAndRecordedAsTheStoreError) {
    std::vector<std::string> logged;
    bool laterRan = false;
    CLRequestSteps steps(
        [&](const std::exception& exception) { logged.push_back(exception.what()); });
    steps.run([]() -> std::optional<CLStoreError> { throw std::runtime_error("disk gone"); })
        .run([&]() -> std::optional<CLStoreError> {
            laterRan = true;
            return std::nullopt;
        });
    EXPECT_FALSE(laterRan);
    ASSERT_TRUE(steps.failed());
    EXPECT_EQ(steps.recorded()->userInfo.at(CLStoreError::kDetailKey),
              CLStoreError::kDetailErrorInfo);
    EXPECT_EQ(logged, std::vector<std::string>{"disk gone"});

    // A logger that throws changes nothing: the error is recorded all the same.
    CLRequestSteps noisy([](const std::exception&) { throw std::runtime_error("log full"); });
    noisy.run([]() -> std::optional<CLStoreError> { throw std::logic_error("step"); });
    EXPECT_TRUE(noisy.failed());

    CLRequestSteps clean(nullptr);
    // The step returns an empty optional and throws nothing, so there is no exception to log.
    clean.run([] { return std::optional<CLStoreError>(); });
    EXPECT_FALSE(clean.failed());
}

}  // namespace
