#pragma once

#include <cstdint>
#include <string>

// The library's debug log. Off unless the environment variable "jp.vell.Lumbra.DebugOutput" is
// set (any value, the empty one included); then every OutputLog call appends one record to
// ~/_VELL_CLCSVCONV_yyyyMMdd.log. Logging never fails towards its caller.
class CLCLog {
public:
    CLCLog() = default;
    virtual ~CLCLog() = default;

    // Name of the environment variable that switches the log on.
    static constexpr const char* kEnvironmentVariable = "jp.vell.Lumbra.DebugOutput";

    // Called at the start of every library call: switches the log on when the variable is set
    // and fixes today's file name. Leaves an earlier setting alone when the variable is unset.
    static void InitDebugDump();

    // sourceFile: the caller's source path inside the library without extension
    // ("Xbrl/CLCProcFacade"); function: "Class::Method"; message: may be null.
    // Does nothing when sourceFile or function is null or the log is off.
    static void OutputLog(const char* sourceFile, int64_t line, const char* function,
                          const char* message);
    static void OutputLog(const char* sourceFile, int64_t line, const char* function,
                          const std::string& message);

    static bool m_bOutput;
    static std::string m_strOutputPath;
};
