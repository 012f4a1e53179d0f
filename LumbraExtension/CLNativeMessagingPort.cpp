#include "CLNativeMessagingPort.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

CLNativeMessagingPort::CLNativeMessagingPort(int inputFd, int outputFd)
    : m_nInputFd(inputFd), m_nOutputFd(outputFd) {}

bool CLNativeMessagingPort::readExactly(char* buffer, size_t size) {
    while (size > 0) {
        const ssize_t got = ::read(m_nInputFd, buffer, size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        buffer += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool CLNativeMessagingPort::skip(size_t size) {
    std::array<char, 64 * 1024> sink;
    while (size > 0) {
        const size_t chunk = std::min(size, sink.size());
        if (!readExactly(sink.data(), chunk)) {
            return false;
        }
        size -= chunk;
    }
    return true;
}

bool CLNativeMessagingPort::parseFrame(const std::string& payload, Message& message,
                                       std::string& reason) {
    const nlohmann::json frame = nlohmann::json::parse(payload, nullptr, false);
    if (frame.is_discarded()) {
        reason = "not JSON";
        return false;
    }
    if (!frame.is_object()) {
        reason = "not a JSON object";
        return false;
    }
    const auto name = frame.find("name");
    if (name == frame.end() || !name->is_string()) {
        reason = "no text name";
        return false;
    }
    message.name = name->get<std::string>();
    const auto userInfo = frame.find("userInfo");
    if (userInfo != frame.end() && !userInfo->is_null()) {
        if (!userInfo->is_object()) {
            reason = "userInfo is not an object";
            return false;
        }
        message.userInfo = *userInfo;
    }
    const auto url = frame.find("url");
    if (url != frame.end() && url->is_string()) {
        message.url = url->get<std::string>();
    }
    return true;
}

CLNativeMessagingPort::Incoming CLNativeMessagingPort::read() {
    Incoming incoming;
    uint32_t length = 0;
    char header[sizeof length];
    if (!readExactly(header, sizeof header)) {
        return incoming;  // end of input
    }
    std::memcpy(&length, header, sizeof length);
    if (length > kMaxIncomingBytes) {
        incoming.reason = "frame of " + std::to_string(length) + " bytes exceeds the limit of " +
                          std::to_string(kMaxIncomingBytes);
        // Skipping keeps the stream in step, so the next frame is read normally.
        incoming.status = skip(length) ? Status::Refused : Status::Ended;
        return incoming;
    }
    std::string payload(length, '\0');
    if (!readExactly(payload.data(), length)) {
        incoming.reason = "input ended inside a frame";
        return incoming;
    }
    if (!parseFrame(payload, incoming.message, incoming.reason)) {
        incoming.status = Status::Refused;
        return incoming;
    }
    incoming.status = Status::Received;
    return incoming;
}

bool CLNativeMessagingPort::writeAll(const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(m_nOutputFd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

CLNativeMessagingPort::WriteStatus CLNativeMessagingPort::write(const std::string& name,
                                                                const nlohmann::json& userInfo) {
    const nlohmann::json frame = {{"name", name}, {"userInfo", userInfo}};
    // Texts from the data file are not guaranteed UTF-8: replace broken sequences rather than
    // fail, because the browser only accepts valid UTF-8.
    const std::string payload =
        frame.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (payload.size() > kMaxOutgoingBytes) {
        return WriteStatus::TooLarge;
    }
    const uint32_t length = static_cast<uint32_t>(payload.size());
    std::string bytes(sizeof length, '\0');
    std::memcpy(bytes.data(), &length, sizeof length);
    bytes += payload;
    return writeAll(bytes.data(), bytes.size()) ? WriteStatus::Written : WriteStatus::Closed;
}
