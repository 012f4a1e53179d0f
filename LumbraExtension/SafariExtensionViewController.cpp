#include "SafariExtensionViewController.h"

SafariExtensionViewController& SafariExtensionViewController::sharedController() {
    // A function-local static is made exactly once, even with concurrent first calls.
    static SafariExtensionViewController controller;
    return controller;
}
