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
    // The browsers accept at most 1 MB from a host; from the browser the host takes at most
    // 1 MB too, which is far above any page message.
    static constexpr uint32_t kMaxIncomingBytes = 1024 * 1024;
    static constexpr uint32_t kMaxOutgoingBytes = 1024 * 1024;

    struct Message {
        std::string name;
        nlohmann::json userInfo = nlohmann::json::object();
        std::string url;
    };

    enum class Status { Received, Refused, Ended };

    struct Incoming {
        Status status = Status::Ended;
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

    // Checks a parsed frame; fills message or reason.
    static bool parseFrame(const std::string& payload, Message& message, std::string& reason);

private:
    bool readExactly(char* buffer, size_t size);
    bool skip(size_t size);
    bool writeAll(const char* data, size_t size);

    int m_nInputFd;
    int m_nOutputFd;
};
