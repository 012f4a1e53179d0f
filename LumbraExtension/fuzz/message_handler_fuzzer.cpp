// Fuzzes a page message from its frame text to its answer: the reader's checks, then the
// handler with a shared container in a temporary folder. The host cannot be reached, so every
// request ends at once with its error answer; answers are printed as the port would.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "CLNativeMessagingPort.h"
#include "SafariExtensionHandler.h"

namespace {

class DiscardingPage : public CLExtensionPage {
public:
    std::string url() const override { return "http://127.0.0.1/fuzz"; }
    void dispatchMessageToScriptWithName(const std::string& name,
                                         const nlohmann::json& userInfo) override {
        const nlohmann::json frame = {{"name", name}, {"userInfo", userInfo}};
        (void)frame.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
};

class UnreachableHostHandler : public SafariExtensionHandler {
public:
    bool requestContainApplication(const std::string&, const std::string&) override {
        return false;
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static std::string root = "/tmp/lumbra-message-fuzz-XXXXXX";
    if (mkdtemp(root.data()) == nullptr) {
        std::abort();
    }
    std::atexit([] { std::filesystem::remove_all(root); });
    setenv("LUMBRA_APP_GROUPS_ROOT", (root + "/groups").c_str(), 1);
    setenv("HOME", root.c_str(), 1);
    setenv("LUMBRA_INFO_PLIST", LUMBRA_BINARY_DIR "/share/lumbra/LumbraExtension.Info.plist", 0);
    setenv("PEMMET_INFO_PLIST", LUMBRA_BINARY_DIR "/share/lumbra/Pemmet.Info.plist", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static UnreachableHostHandler handler;
    const std::string payload(reinterpret_cast<const char*>(data), size);
    CLNativeMessagingPort::Message message;
    std::string reason;
    DiscardingPage page;
    if (CLNativeMessagingPort::parseFrame(payload, message, reason)) {
        handler.messageReceivedWithName(message.name, page, message.userInfo);
    } else if (!message.name.empty()) {
        handler.answerRefusedMessage(message.name, page, message.userInfo);
    }
    return 0;
}
