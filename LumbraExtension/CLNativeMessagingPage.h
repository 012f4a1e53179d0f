// A page reached through a native messaging port: answers leave as frames on the port.
#pragma once

#include <string>

#include "CLExtensionPage.h"
#include "CLNativeMessagingPort.h"

class CLNativeMessagingPage : public CLExtensionPage {
public:
    CLNativeMessagingPage(CLNativeMessagingPort& port, std::string url);

    std::string url() const override;
    // An answer too large for the browser is replaced by the error answer, so the page is not
    // left waiting; a closed port is logged.
    void dispatchMessageToScriptWithName(const std::string& name,
                                         const nlohmann::json& userInfo) override;

private:
    CLNativeMessagingPort& m_port;
    std::string m_strUrl;
};
