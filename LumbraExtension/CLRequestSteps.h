// The steps of one request cycle of the native host, run in order until one of them records an
// error: the first error ends the cycle's work, and the cycle's clean-up and answer follow
// whatever happened. A step that throws is logged by the cycle's own logger and recorded as the
// store error, so no exception leaves a cycle's work.
#pragma once

#include <exception>
#include <functional>
#include <optional>

#include "CLStoreError.h"

class CLRequestSteps {
public:
    // A step returns the error it records, none to let the next step run.
    using Step = std::function<std::optional<CLStoreError>()>;
    using ExceptionLog = std::function<void(const std::exception&)>;

    explicit CLRequestSteps(ExceptionLog exceptionLog);

    // Runs step unless an earlier one recorded an error.
    CLRequestSteps& run(const Step& step);
    // Records error unless one is recorded already (for a failure found outside the steps).
    void record(const CLStoreError& error);

    const std::optional<CLStoreError>& recorded() const { return m_recorded; }
    bool failed() const { return m_recorded.has_value(); }

private:
    ExceptionLog m_exceptionLog;
    std::optional<CLStoreError> m_recorded;
};
