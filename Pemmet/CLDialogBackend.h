#ifndef PEMMET_CLDIALOGBACKEND_H
#define PEMMET_CLDIALOGBACKEND_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

// What a file dialog was asked to show.
struct CLDialogRequest {
    enum class Kind { Folder, OpenFile, SaveFile };
    Kind kind = Kind::Folder;
    std::string title;
    std::optional<std::string> startFolder;
    std::optional<std::vector<std::string>> fileTypes;  // extensions without the dot
    std::optional<std::string> proposedName;
};

// How it ended: OK (1) with the chosen URL, cancel (0), or any other answer (a failed run).
struct CLDialogAnswer {
    enum class Response { Cancel = 0, Ok = 1, Failed = -1 };
    Response response = Response::Failed;
    std::string url;
};

// Where the dialogs come from: answers from the script named by $LUMBRA_DIALOG_SCRIPT, else the
// desktop's file chooser when a display exists. Without either every run fails.
class CLDialogBackend {
public:
    virtual ~CLDialogBackend() = default;
    virtual CLDialogAnswer run(const CLDialogRequest& request) = 0;

    // The backend for this call (chosen afresh each time, so tests may switch).
    static std::unique_ptr<CLDialogBackend> choose();
};

#endif
