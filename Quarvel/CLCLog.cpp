/*
 * Appends debug records to a file in the home directory. InitDebugDump sets the shared static flag
 * and path; OutputLog reads them, builds one record in memory, then opens, appends to and closes
 * the file.
 */
#include "CLCLog.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "CLCMacOSNative.h"
#include "CLCPublicFunction.h"

bool CLCLog::m_bOutput = false;
std::string CLCLog::m_strOutputPath;

namespace {

constexpr std::size_t kMaxFrameLineBytes = 511;

std::string CutTo(std::string text, std::size_t maxBytes) {
    if (text.size() > maxBytes) {
        text.resize(maxBytes);
    }
    return text;
}

}  // namespace

void CLCLog::InitDebugDump() {
    if (std::getenv(kEnvironmentVariable) == nullptr) {
        return;
    }
    m_bOutput = true;
    // Computed at every call so that calls on different days write to different files.
    const std::string fileName = CLCPublicFunction::Now("'_VELL_CLCSVCONV_'yyyyMMdd'.log'", "");
    // The path stays until the next InitDebugDump, so a record written after midnight without one
    // still goes to the earlier day's file.
    m_strOutputPath = CLCMacOSNative::appendFilePath(CLCMacOSNative::homeDirectory(), fileName);
}

void CLCLog::OutputLog(const char* sourceFile, int64_t line, const char* function,
                       const char* message) {
    // Tested before any text is built, because a std::string must not be made from a null pointer.
    if (sourceFile == nullptr || function == nullptr || !m_bOutput) {
        return;
    }
    try {
        const std::string now = CLCPublicFunction::Now("yyyy'-'MM'-'dd", "HH':'mm':'ss");
        // Only the two frame lines are limited to 511 bytes, newline included; the message is
        // added whole.
        std::string record = CutTo("--" + now + " " + function + "--\n", kMaxFrameLineBytes);
        if (message != nullptr) {
            record += message;
            record += '\n';
        }
        record +=
            CutTo("[File:" + std::string(sourceFile) + " Line:" + std::to_string(line) + "]\n",
                  kMaxFrameLineBytes);
        record += '\n';

        std::FILE* file = std::fopen(m_strOutputPath.c_str(), "a");
        if (file == nullptr) {
            return;
        }
        std::fwrite(record.data(), 1, record.size(), file);
        std::fflush(file);
        std::fclose(file);
    } catch (...) {
        // The log never fails towards its caller.
    }
}

void CLCLog::OutputLog(const char* sourceFile, int64_t line, const char* function,
                       const std::string& message) {
    // Passing c_str() means the message ends at its first zero byte.
    OutputLog(sourceFile, line, function, message.c_str());
}
