// Fuzzes the reader of the browser's frames with any byte stream: every frame is taken, refused
// or skipped, the answers are written back, and the stream ends without a crash or a hang.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "CLNativeMessagingPort.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int input = memfd_create("frames", MFD_CLOEXEC);
    const int output = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (input < 0 || output < 0 || write(input, data, size) != static_cast<ssize_t>(size) ||
        lseek(input, 0, SEEK_SET) != 0) {
        std::abort();
    }
    CLNativeMessagingPort port(input, output);
    for (;;) {
        const CLNativeMessagingPort::Incoming incoming = port.read();
        if (incoming.status == CLNativeMessagingPort::Status::Ended) {
            break;
        }
        if (incoming.status == CLNativeMessagingPort::Status::Received) {
            port.write("Recv" + incoming.message.name, incoming.message.userInfo);
        } else if (incoming.reason.empty()) {
            std::abort();  // every refusal says why
        }
    }
    close(input);
    close(output);
    return 0;
}
