/*
 * Formats log messages as single lines on standard error and turns exceptions into readable type
 * names. A message is formatted, stripped of control characters, prefixed with time, program name
 * and process id, and passed on in one write call.
 */
#include "CLPlatformLog.h"

#include <cxxabi.h>
#include <errno.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <typeinfo>

#include "CLPosixIO.h"

namespace {

// Formatting runs twice, first to measure and then to fill. The measuring pass uses a copy because
// vsnprintf() uses up its argument list. An empty or failed result gives an empty text.
std::string formatMessage(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0)
        return {};
    // One byte more for the terminator, cut off again afterwards: "abc" needs 4 bytes and ends
    // with size 3.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(length));
    return text;
}

// One call must stay one line, whatever a logged path or id contains.
void replaceControlCharacters(std::string& text) {
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are kept, so UTF-8 text survives; a line feed becomes '?'.
        if ((byte < 0x20 && byte != '\t') || byte == 0x7f)
            c = '?';
    }
}

std::string timestamp() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char buffer[64];
    const size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    // Whole milliseconds, padded to three digits: 7500000 ns gives ".007".
    std::snprintf(buffer + length, sizeof buffer - length, ".%03ld", now.tv_nsec / 1000000);
    return buffer;
}

}  // namespace

void CLPlatformLog(const char* format, ...) {
    // Logging leaves errno as the caller had it, even if the write below changes it.
    const int savedErrno = errno;
    va_list args;
    va_start(args, format);
    std::string message = formatMessage(format, args);
    va_end(args);
    replaceControlCharacters(message);

    std::string line = timestamp();
    line += ' ';
    line += program_invocation_short_name;
    line += '[' + std::to_string(::getpid()) + "] ";
    line += message;
    line += '\n';
    CLPosixIO::writeAll(STDERR_FILENO, line);
    errno = savedErrno;
}

// typeid yields the dynamic type, so a std::runtime_error passed by its base is named as such. If
// demangling fails, the raw name is returned.
std::string CLExceptionName(const std::exception& exception) {
    const char* mangled = typeid(exception).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}
