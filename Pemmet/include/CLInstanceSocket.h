#ifndef PEMMET_CLINSTANCESOCKET_H
#define PEMMET_CLINSTANCESOCKET_H

#include <string>
#include <string_view>

// The single-instance protocol of the host, shared by the host and the extension. They meet in
// the runtime folder ${XDG_RUNTIME_DIR:-/tmp}/lumbra-<user id>/, a private folder of the user
// (CLPrivateFolder), at <name>.lock, which the running instance holds locked (flock, exclusive)
// for as long as it lives, and at the socket <name>.sock (name: the App Group).
//
// Wire format: a client connects, writes the URL text, shuts down its sending side and reads
// one byte, "1" when the instance took the URL. A closed connection without that byte means the
// instance is ending. Either side talks only to processes of the same user.
class CLInstanceSocket {
public:
    // The longest URL an instance reads.
    static constexpr size_t kMaxUrlBytes = 64 * 1024;

    static std::string runtimeFolder();
    static std::string socketPath(const std::string& name);
    static std::string lockPath(const std::string& name);

    // The runtime folder as it must be to be used without making it: a folder (no link), owned
    // by the user, with no bits for group or others.
    static bool folderIsOurs(const std::string& folder);
    // Whether the process at the other end of a Unix-domain socket runs as this user.
    static bool peerIsSameUser(int fd);
    // Sends every byte (no SIGPIPE, done again on EINTR); false on failure.
    static bool sendAll(int fd, std::string_view bytes);
    // Waits until the descriptor can be read, at most timeoutMs; false on timeout or failure.
    static bool waitReadable(int fd, int timeoutMs);

    enum class Offer {
        Taken,       // the instance took the URL
        NoInstance,  // nobody listens on the socket
        Retry,       // an instance is starting or ending, or the folder is not ours
    };
    // Hands the URL to the instance listening on name's socket, waiting at most ackTimeoutMs
    // for its answer.
    static Offer offer(const std::string& name, const std::string& url, int ackTimeoutMs);
};

#endif
