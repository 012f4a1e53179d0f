#include "CLCXmlPlatform.h"

#include <cstdlib>
#include <mutex>

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

namespace {

// Constant-initialised, so that they outlive every static object that may count itself out
// during exit.
std::mutex g_mutex;
long g_nUsers = 0;
bool g_bUp = false;

void TearDownAtExit() {
    const std::lock_guard<std::mutex> lock(g_mutex);
    // A user still counted in (a cached document, an object leaked by its caller) may still
    // touch the platform's data: then it stays up until the process is gone.
    if (g_bUp && g_nUsers == 0) {
        XERCES_CPP_NAMESPACE::XMLPlatformUtils::Terminate();
        g_bUp = false;
    }
}

}  // namespace

bool CLCXmlPlatform::Acquire() {
    const std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_bUp) {
        try {
            XERCES_CPP_NAMESPACE::XMLPlatformUtils::Initialize(
                XERCES_CPP_NAMESPACE::XMLUni::fgXercescDefaultLocale);
        } catch (...) {
            return false;
        }
        static const bool registered = std::atexit(TearDownAtExit) == 0;
        (void)registered;
        g_bUp = true;
    }
    ++g_nUsers;
    return true;
}

void CLCXmlPlatform::Release() {
    const std::lock_guard<std::mutex> lock(g_mutex);
    if (g_nUsers > 0) {
        --g_nUsers;
    }
}

long CLCXmlPlatform::Users() {
    const std::lock_guard<std::mutex> lock(g_mutex);
    return g_nUsers;
}
