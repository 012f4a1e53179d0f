// The browser side of a native messaging host: frames on two file descriptors, each a 32-bit
// length in native byte order followed by that many bytes of UTF-8 JSON. Incoming frames must
// be JSON objects {"name": text, "userInfo": object (optional), "url": text (optional)};
// anything else is refused frame by frame, so one bad frame never stops the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

class CLNativeMessagingPort {
public:
    // The browser sends frames of up to 4 GB to a host; the host takes up to 64 MB, far above
    // any page message (a CSV write carries the whole file). The browsers accept at most 1 MB
    // from a host.
    static constexpr uint32_t kMaxIncomingBytes = 64 * 1024 * 1024;
    static constexpr uint32_t kMaxOutgoingBytes = 1024 * 1024;
    // Arrays and objects inside one another, the frame's own object included. A deeper frame is
    // refused before any value is built from it.
    static constexpr int kMaxNesting = 64;
    // Of a frame over the size limit only this much is read, for its name; the rest is skipped.
    static constexpr size_t kRefusedFramePrefixBytes = 64 * 1024;

    struct Message {
        std::string name;
        nlohmann::json userInfo = nlohmann::json::object();
        std::string url;
    };

    enum class Status { Received, Refused, Ended };

    struct Incoming {
        Status status = Status::Ended;
        // Received: the whole message. Refused: what could be read of it for the error reply:
        // its name ("" when unreadable) and, in userInfo, the text "callingId".
        Message message;
        std::string reason;  // why a frame was refused or the stream ended abnormally
    };

    CLNativeMessagingPort(int inputFd, int outputFd);

    // Blocks for the next frame. Refused: the frame was consumed and skipped. Ended: end of
    // input (reason empty) or a broken stream.
    Incoming read();

    enum class WriteStatus { Written, TooLarge, Closed };

    // Writes one frame {"name": name, "userInfo": userInfo}. TooLarge: the frame would exceed
    // kMaxOutgoingBytes and nothing was written.
    WriteStatus write(const std::string& name, const nlohmann::json& userInfo);

    // Checks a frame's payload; fills message, or reason and what could be read of message.
    static bool parseFrame(const std::string& payload, Message& message, std::string& reason);

private:
    bool readExactly(char* buffer, size_t size);
    bool readPayload(size_t size, std::string& payload);
    bool skip(size_t size);
    bool writeAll(const char* data, size_t size);
    Incoming refuseOversized(uint32_t length);

    int m_nInputFd;
    int m_nOutputFd;
};
