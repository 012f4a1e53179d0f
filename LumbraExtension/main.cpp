// lumbra-extension: the native messaging host of the Lumbra browser extension. The browser
// starts it for a page visit and talks to it in frames on standard input and output; every
// message is handled to its end before the next one is read.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <exception>

#include "CLBundleInfo.h"
#include "CLNativeMessagingPage.h"
#include "CLNativeMessagingPort.h"
#include "CLPlatformLog.h"
#include "SafariExtensionHandler.h"
#include "SafariExtensionViewController.h"

namespace {

// Frames need standard output to themselves: keep a private, close-on-exec copy for them and
// point descriptor 1 at standard error, so that no stray print and no started program can
// write into the browser's channel.
int takeFrameOutput() {
    const int frames = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (frames >= 0) {
        dup2(STDERR_FILENO, STDOUT_FILENO);
    }
    return frames;
}

}  // namespace

int main(int argc, char** argv) {
    // A browser that went away must end the loop with an error, not a signal.
    signal(SIGPIPE, SIG_IGN);
    CLBundleInfo::setMainBundleName("LumbraExtension");
    SafariExtensionViewController::sharedController();

    const int frameOutput = takeFrameOutput();
    if (frameOutput < 0) {
        CL_LOG("標準出力の準備に失敗");
        return 1;
    }
    // Chromium passes the caller's origin, Firefox the manifest path and the extension id.
    CLPlatformLog("lumbra-extension started by (%s)", argc > 1 ? argv[1] : "");

    CLNativeMessagingPort port(STDIN_FILENO, frameOutput);
    SafariExtensionHandler handler;
    for (;;) {
        CLNativeMessagingPort::Incoming incoming = port.read();
        if (incoming.status == CLNativeMessagingPort::Status::Ended) {
            if (!incoming.reason.empty()) {
                CL_LOG("受信フレーム破損のため終了(%s)", incoming.reason.c_str());
            }
            // The page will send nothing more: a visit it did not end ends here.
            try {
                handler.portClosed();
            } catch (const std::exception& exception) {
                CL_LOG("訪問終了処理例外発生(%s)", exception.what());
            }
            break;
        }
        CLNativeMessagingPage page(port, incoming.message.url);
        if (incoming.status == CLNativeMessagingPort::Status::Refused) {
            CL_LOG("受信フレームを拒否(%s)", incoming.reason.c_str());
            // The page waits for an answer to every request it sent: give the error reply.
            if (!incoming.message.name.empty()) {
                handler.answerRefusedMessage(incoming.message.name, page,
                                             incoming.message.userInfo);
            }
            continue;
        }
        try {
            handler.messageReceivedWithName(incoming.message.name, page, incoming.message.userInfo);
        } catch (const std::exception& exception) {
            CL_LOG("メッセージ処理例外発生(%s)", exception.what());
        }
    }
    return 0;
}
