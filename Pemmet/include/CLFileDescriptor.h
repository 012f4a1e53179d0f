#ifndef PEMMET_CLFILEDESCRIPTOR_H
#define PEMMET_CLFILEDESCRIPTOR_H

// Owns one file descriptor and closes it when it goes out of scope. Movable, not copyable.
class CLFileDescriptor {
public:
    explicit CLFileDescriptor(int fd = -1) : m_fd(fd) {}
    ~CLFileDescriptor();
    CLFileDescriptor(CLFileDescriptor&& other) noexcept : m_fd(other.release()) {}
    CLFileDescriptor& operator=(CLFileDescriptor&& other) noexcept;
    CLFileDescriptor(const CLFileDescriptor&) = delete;
    CLFileDescriptor& operator=(const CLFileDescriptor&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Gives the descriptor up without closing it.
    int release();
    // Closes now; false when close reports an error (for a written file: data that may not
    // have reached the disk).
    bool close();

private:
    int m_fd;
};

#endif
