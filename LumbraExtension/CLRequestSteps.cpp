/*
 * Chained calls share one optional error; once it is set, later steps are skipped without being
 * called.
 */
#include "CLRequestSteps.h"

#include <utility>

CLRequestSteps::CLRequestSteps(ExceptionLog exceptionLog)
    : m_exceptionLog(std::move(exceptionLog)) {}

CLRequestSteps& CLRequestSteps::run(const Step& step) {
    if (m_recorded) {
        return *this;
    }
    try {
        m_recorded = step();
    } catch (const std::exception& exception) {
        // Set before logging, so a logger that throws cannot lose the error.
        m_recorded = CLStoreError::make();
        try {
            if (m_exceptionLog) {
                m_exceptionLog(exception);
            }
        } catch (...) {
            // The error is recorded; a log that fails changes nothing of the cycle.
        }
    }
    return *this;
}

void CLRequestSteps::record(const CLStoreError& error) {
    // A later failure never replaces the first.
    if (!m_recorded) {
        m_recorded = error;
    }
}
