#ifndef PEMMET_CLPLATFORMLOG_H
#define PEMMET_CLPLATFORMLOG_H

#include <exception>
#include <string>

// The platform log of host, extension and shared-container library. Each call writes one line to
// standard error (and so, after CLInitializationExit::setLogFile, to the log file):
//   2026-12-16 08:21:05.123 lumbra[1234] <message>
// with local date and time, program name and process id. The message is formatted printf-style;
// callers that report a failure start it with "%s[%d] " and pass __FILE_NAME__, __LINE__.
// Control characters in the message are replaced by '?', so one call is always one line.
void CLPlatformLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Logs "<file>[<line>] <message>": the usual failure line of the system.
#define CL_LOG(format, ...) CLPlatformLog("%s[%d] " format, __FILE_NAME__, __LINE__, ##__VA_ARGS__)

// The exception's class name, for the "(name:reason)" part of failure lines.
std::string CLExceptionName(const std::exception& exception);

#endif
