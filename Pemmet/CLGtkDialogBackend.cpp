/*
 * Shows one modal file chooser for each request and turns the user's choice into an answer. run()
 * makes sure GTK is started, creates a native chooser, lets configure() apply the request to it,
 * blocks until the user responds and maps the response onto the answer. The only state kept
 * between calls is the flag that available() sets once GTK has started. The factory at the end
 * creates the backend behind a plain C symbol.
 */
#include "CLGtkDialogBackend.h"

#include <gtk/gtk.h>

#include <atomic>
#include <cctype>
#include <memory>

#include "CLPlatformLog.h"

namespace {

// Goes from false to true once and stays there; a failed start leaves it false.
std::atomic<bool> g_initialised{false};

// The native chooser is a GObject but not a widget, so it is released by dropping the reference
// that its constructor returned.
struct ChooserDeleter {
    void operator()(GtkFileChooserNative* chooser) const { g_object_unref(chooser); }
};

GtkFileChooserAction actionFor(CLDialogRequest::Kind kind) {
    switch (kind) {
        case CLDialogRequest::Kind::Folder:
            return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
        case CLDialogRequest::Kind::SaveFile:
            return GTK_FILE_CHOOSER_ACTION_SAVE;
        // Leaves the switch so that the final return also covers a value outside the enumerators.
        case CLDialogRequest::Kind::OpenFile:
            break;
    }
    return GTK_FILE_CHOOSER_ACTION_OPEN;
}

// "csv" -> "*.[cC][sS][vV]": extensions match ignoring letter case.
std::string patternFor(const std::string& extension) {
    std::string pattern = "*.";
    for (char c : extension) {
        const auto byte = static_cast<unsigned char>(c);
        // Characters other than letters pass through unchanged: "tar.gz" gives
        // "*.[tT][aA][rR].[gG][zZ]".
        if (std::isalpha(byte)) {
            pattern += '[';
            pattern += static_cast<char>(std::tolower(byte));
            pattern += static_cast<char>(std::toupper(byte));
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

void configure(GtkFileChooser* chooser, const CLDialogRequest& request) {
    gtk_file_chooser_set_select_multiple(chooser, FALSE);
    if (request.kind == CLDialogRequest::Kind::Folder) {
        gtk_file_chooser_set_create_folders(chooser, FALSE);
    }
    if (request.startFolder) {
        gtk_file_chooser_set_current_folder(chooser, request.startFolder->c_str());
    }
    if (request.fileTypes && !request.fileTypes->empty()) {
        // One filter collects every pattern, so a file shows when it matches any of them. The
        // chooser takes over the new filter's floating reference, so it is not released here.
        GtkFileFilter* filter = gtk_file_filter_new();
        for (const auto& type : *request.fileTypes) {
            gtk_file_filter_add_pattern(filter, patternFor(type).c_str());
        }
        gtk_file_chooser_add_filter(chooser, filter);
    }
    if (request.kind == CLDialogRequest::Kind::SaveFile) {
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        if (request.proposedName) {
            gtk_file_chooser_set_current_name(chooser, request.proposedName->c_str());
        }
    }
}

void flushEvents() {
    while (gtk_events_pending())
        gtk_main_iteration();
}

}  // namespace

bool CLGtkDialogBackend::available() {
    if (g_initialised)
        return true;
    if (gtk_init_check(nullptr, nullptr))
        g_initialised = true;
    return g_initialised;
}

CLDialogAnswer CLGtkDialogBackend::run(const CLDialogRequest& request) {
    CLDialogAnswer answer;
    if (!available()) {
        CL_LOG("ダイアログを表示できません(gtk_init_check)");
        return answer;
    }

    const bool saving = request.kind == CLDialogRequest::Kind::SaveFile;
    std::unique_ptr<GtkFileChooserNative, ChooserDeleter> dialog(
        gtk_file_chooser_native_new(request.title.c_str(), nullptr, actionFor(request.kind),
                                    saving ? "_Save" : "_Open", "_Cancel"));
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog.get());
    configure(chooser, request);

    // Blocks in a nested main loop until the user responds. A response handled by neither branch,
    // or an accept without a URI, leaves the answer as it was constructed.
    const gint response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog.get()));
    if (response == GTK_RESPONSE_ACCEPT) {
        gchar* uri = gtk_file_chooser_get_uri(chooser);
        if (uri) {
            answer.response = CLDialogAnswer::Response::Ok;
            answer.url = uri;
            g_free(uri);
        }
    } else if (response == GTK_RESPONSE_CANCEL || response == GTK_RESPONSE_DELETE_EVENT) {
        answer.response = CLDialogAnswer::Response::Cancel;
    }
    // The chooser is released before the events are drained, so that the events its removal queues
    // are handled before the caller continues.
    dialog.reset();
    flushEvents();
    return answer;
}

// The dialog module's one entry: the library loads the toolkit only when a dialog is shown, so
// the programs that never show one start without it.
extern "C" CLDialogBackend* PemmetMakeGtkDialogBackend() {
    // Each call allocates a new object, and the caller takes ownership of it.
    return new CLGtkDialogBackend();
}
