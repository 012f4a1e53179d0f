#include "CLDialogBackend.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "CLPlatformLog.h"
#include "CLScriptedDialogBackend.h"

namespace {

// No script and no display: every dialog ends as a failed run.
class CLNoDialogBackend : public CLDialogBackend {
public:
    explicit CLNoDialogBackend(std::string reason) : m_reason(std::move(reason)) {}
    CLDialogAnswer run(const CLDialogRequest&) override {
        CL_LOG("ダイアログを表示できません(%s)", m_reason.c_str());
        return {};
    }

private:
    std::string m_reason;
};

using MakeBackend = CLDialogBackend* (*)();

// The desktop's file chooser lives in a module beside this library
// (<library folder>/PEMMET_DIALOG_MODULE), loaded at the first dialog and kept: the toolkit and
// the dozens of libraries under it are never loaded by a program that shows no dialog.
MakeBackend loadToolkitBackend(std::string& reason) {
    static std::once_flag loaded;
    static MakeBackend make = nullptr;
    static std::string failure;
    std::call_once(loaded, [] {
        Dl_info self{};
        if (dladdr(reinterpret_cast<void*>(&CLDialogBackend::choose), &self) == 0 ||
            self.dli_fname == nullptr) {
            failure = "dladdr";
            return;
        }
        std::string path = self.dli_fname;
        path = path.substr(0, path.find_last_of('/') + 1) + PEMMET_DIALOG_MODULE;
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        void* symbol = module ? dlsym(module, "PemmetMakeGtkDialogBackend") : nullptr;
        if (symbol == nullptr) {
            const char* error = dlerror();
            failure = error ? error : path;
            return;
        }
        make = reinterpret_cast<MakeBackend>(symbol);
    });
    reason = failure;
    return make;
}

bool hasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

std::unique_ptr<CLDialogBackend> CLDialogBackend::choose() {
    const char* script = std::getenv("LUMBRA_DIALOG_SCRIPT");
    if (script && *script)
        return std::make_unique<CLScriptedDialogBackend>(script);
    if (!hasDisplay())
        return std::make_unique<CLNoDialogBackend>("no display");
    std::string reason;
    if (const MakeBackend make = loadToolkitBackend(reason))
        return std::unique_ptr<CLDialogBackend>(make());
    return std::make_unique<CLNoDialogBackend>(reason);
}
