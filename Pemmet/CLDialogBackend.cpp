#include "CLDialogBackend.h"

#include <cstdlib>

#include "CLGtkDialogBackend.h"
#include "CLPlatformLog.h"
#include "CLScriptedDialogBackend.h"

namespace {

// No script and no display: every dialog ends as a failed run.
class CLNoDialogBackend : public CLDialogBackend {
public:
    CLDialogAnswer run(const CLDialogRequest&) override {
        CL_LOG("ダイアログを表示できません(no display)");
        return {};
    }
};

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
    if (hasDisplay())
        return std::make_unique<CLGtkDialogBackend>();
    return std::make_unique<CLNoDialogBackend>();
}
