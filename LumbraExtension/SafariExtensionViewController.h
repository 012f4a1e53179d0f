// The extension's one view controller: a process-wide instance made on first use. It has no
// behaviour of its own; the native messaging host shows no user interface.
#pragma once

class SafariExtensionViewController {
public:
    static SafariExtensionViewController& sharedController();

    SafariExtensionViewController(const SafariExtensionViewController&) = delete;
    SafariExtensionViewController& operator=(const SafariExtensionViewController&) = delete;

private:
    SafariExtensionViewController() = default;
};
