// The page a message came from, as the handler sees it: its address and the way back to its
// script.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

class CLExtensionPage {
public:
    virtual ~CLExtensionPage() = default;

    // The page's address, "" when the browser did not say.
    virtual std::string url() const = 0;
    // Answers the page script.
    virtual void dispatchMessageToScriptWithName(const std::string& name,
                                                 const nlohmann::json& userInfo) = 0;
};
