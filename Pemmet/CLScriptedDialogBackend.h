#ifndef PEMMET_CLSCRIPTEDDIALOGBACKEND_H
#define PEMMET_CLSCRIPTEDDIALOGBACKEND_H

#include <string>

#include "CLDialogBackend.h"

// Answers dialogs from a file, one answer per line, taken in order within the process:
//   folder PATH | file PATH | save PATH | cancel
// Blank lines and lines starting with '#' are skipped. An answer of the wrong kind for the
// dialog, or no answer left, is a failed run.
class CLScriptedDialogBackend : public CLDialogBackend {
public:
    explicit CLScriptedDialogBackend(std::string scriptPath);
    CLDialogAnswer run(const CLDialogRequest& request) override;

private:
    std::string m_strScriptPath;
};

#endif
