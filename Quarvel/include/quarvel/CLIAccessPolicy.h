// Which files the library may read or write on its caller's behalf.
#pragma once

#include <functional>
#include <string>

#include "QuarvelExport.h"

class QUARVEL_EXPORT CLIAccessPolicy {
public:
    // Gets the resolved absolute path (symbolic links and "." / ".." resolved, also for a path
    // that does not exist yet) and answers whether the library may touch it.
    using AccessPolicy = std::function<bool(const std::string& resolvedPath)>;
    // Null by default: every path is allowed. When set, a path that the policy refuses, and that
    // is not inside the resource bundle, looks to every operation of the library as if nothing
    // were there. Process-wide; set it before calling into the library, not during a call.
    static void setAccessPolicy(AccessPolicy allows);
};
