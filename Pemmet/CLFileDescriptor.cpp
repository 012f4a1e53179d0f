#include "CLFileDescriptor.h"

#include <unistd.h>

CLFileDescriptor::~CLFileDescriptor() {
    close();
}

CLFileDescriptor& CLFileDescriptor::operator=(CLFileDescriptor&& other) noexcept {
    if (this != &other) {
        close();
        m_fd = other.release();
    }
    return *this;
}

int CLFileDescriptor::release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

bool CLFileDescriptor::close() {
    const int fd = release();
    // Not retried on EINTR: on Linux the descriptor is gone whatever close reports.
    return fd < 0 || ::close(fd) == 0;
}
