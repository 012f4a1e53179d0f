// Settings of the native messaging host from its bundle information (LumbraExtension.Info.plist):
//   hostExecutable        the host program started when no instance answers; a relative path is
//                         taken relative to this program's folder
//   pollingInterval, pollingRetry         waiting for a request's "result" (ms, reads)
//   endPollingInterval, endPollingRetry   waiting for the host to end (ms, reads)
// A missing or malformed value falls back to its default: "lumbra", one read a second for an
// hour, one read every 100 ms for two seconds.
#pragma once

#include <cstdint>
#include <string>

struct CLExtensionSettings {
    std::string hostExecutable;
    uint32_t pollingInterval;
    uint32_t pollingRetry;
    uint32_t endPollingInterval;
    uint32_t endPollingRetry;

    static CLExtensionSettings defaults();
    // Reads the main bundle's information afresh.
    static CLExtensionSettings load();
};
