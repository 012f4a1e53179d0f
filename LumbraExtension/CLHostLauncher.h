// Opens a host URL the way the desktop would: the running host instance takes it over its
// Unix-domain socket; when none answers, the host program is started with the URL, detached
// from this process (own session, no standard input or output).
//
// The protocol is CLInstanceSocket's (Pemmet), the one the host itself speaks.
#pragma once

#include <sys/types.h>

#include <string>

#include "CLHostWatch.h"

class CLHostLauncher {
public:
    CLHostLauncher(std::string hostExecutable, std::string instanceName);

    // True when the running host took the URL or the host program could be started with it.
    // A refusing instance is ending: the program started then hands the URL to the next one.
    bool openURL(const std::string& url);
    // Watches the host that the last openURL reached, while its answer is awaited.
    CLHostWatch watch() const;

    // Hands the URL to a running instance; false when none answered.
    bool offerToInstance(const std::string& url);
    // Starts the host program with the URL; false when it could not be executed.
    bool startHost(const std::string& url);

    std::string socketPath() const;
    std::string lockPath() const;

private:
    std::string m_strHostExecutable;
    std::string m_strInstanceName;
    pid_t m_startedProcess = -1;
};
