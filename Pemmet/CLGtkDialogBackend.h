#ifndef PEMMET_CLGTKDIALOGBACKEND_H
#define PEMMET_CLGTKDIALOGBACKEND_H

#include "CLDialogBackend.h"

// The desktop's file chooser (GtkFileChooserNative, which goes through the desktop portal where
// one runs). Runs modally on the calling thread, which must be the thread that uses GTK.
class CLGtkDialogBackend : public CLDialogBackend {
public:
    // Whether GTK could open the display (tried again on every call until it succeeds).
    static bool available();
    CLDialogAnswer run(const CLDialogRequest& request) override;
};

#endif
