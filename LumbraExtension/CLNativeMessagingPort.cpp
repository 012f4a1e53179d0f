#include "CLNativeMessagingPort.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "CLPosixIO.h"

namespace {

using Json = nlohmann::json;

// One pass over a frame's text without building any value: how deep it nests, and the texts
// that its error reply needs ("name", and "callingId" of "userInfo"). Stops at the first
// container past the nesting limit.
class FrameScan : public nlohmann::json_sax<Json> {
public:
    bool tooDeep = false;
    bool complete = false;  // the text was one whole JSON value
    std::string name;
    std::string callingId;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool string(string_t& value) override {
        if (m_nDepth == 1 && m_bTopIsObject && m_aKeys[1] == "name") {
            name = value;
        } else if (m_nDepth == 2 && m_bInUserInfo && m_aKeys[2] == "callingId") {
            callingId = value;
        }
        return true;
    }
    bool key(string_t& value) override {
        if (m_nDepth <= 2) {
            m_aKeys[m_nDepth] = value;
        }
        return true;
    }
    bool start_object(std::size_t) override {
        if (!enter()) {
            return false;
        }
        if (m_nDepth == 1) {
            m_bTopIsObject = true;
        }
        m_bInUserInfo = m_nDepth == 2 && m_aKeys[1] == "userInfo";
        if (m_nDepth <= 2) {
            m_aKeys[m_nDepth].clear();
        }
        return true;
    }
    bool start_array(std::size_t) override { return enter(); }
    bool end_object() override { return leave(); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

    // Scans text; true when it is one JSON value within the nesting limit.
    bool run(const std::string& text) {
        complete = Json::sax_parse(text, this, nlohmann::json::input_format_t::json, true);
        return complete && !tooDeep;
    }

private:
    bool enter() {
        if (++m_nDepth > CLNativeMessagingPort::kMaxNesting) {
            tooDeep = true;
            return false;
        }
        return true;
    }
    bool leave() {
        if (m_nDepth == 2) {
            m_bInUserInfo = false;
        }
        --m_nDepth;
        return true;
    }

    int m_nDepth = 0;
    bool m_bTopIsObject = false;
    bool m_bInUserInfo = false;
    std::array<std::string, 3> m_aKeys;  // the latest key at depths 1 and 2
};

// What the error reply of a refused frame can use.
void keepReadableParts(const FrameScan& scan, CLNativeMessagingPort::Message& message) {
    message.name = scan.name;
    message.userInfo = Json::object();
    if (!scan.callingId.empty()) {
        message.userInfo["callingId"] = scan.callingId;
    }
}

// Fills message from a parsed frame; "" or why the frame is no message.
std::string takeMessage(const Json& frame, CLNativeMessagingPort::Message& message) {
    if (!frame.is_object()) {
        return frame.is_discarded() ? "not JSON" : "not a JSON object";
    }
    const auto name = frame.find("name");
    if (name == frame.end() || !name->is_string()) {
        return "no text name";
    }
    message.name = name->get<std::string>();
    const auto userInfo = frame.find("userInfo");
    if (userInfo != frame.end() && !userInfo->is_null()) {
        if (!userInfo->is_object()) {
            return "userInfo is not an object";
        }
        message.userInfo = *userInfo;
    }
    const auto url = frame.find("url");
    if (url != frame.end() && url->is_string()) {
        message.url = url->get<std::string>();
    }
    return "";
}

}  // namespace

CLNativeMessagingPort::CLNativeMessagingPort(int inputFd, int outputFd)
    : m_nInputFd(inputFd), m_nOutputFd(outputFd) {}

bool CLNativeMessagingPort::readExactly(char* buffer, size_t size) {
    while (size > 0) {
        const ssize_t got = CLPosixIO::readSome(m_nInputFd, buffer, size);
        if (got <= 0) {
            return false;
        }
        buffer += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool CLNativeMessagingPort::readPayload(size_t size, std::string& payload) {
    // Grows with what arrives, so that a length announced but never sent costs no memory.
    constexpr size_t kChunkBytes = 1024 * 1024;
    payload.clear();
    while (payload.size() < size) {
        const size_t start = payload.size();
        payload.resize(start + std::min(kChunkBytes, size - start));
        if (!readExactly(payload.data() + start, payload.size() - start)) {
            return false;
        }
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
    FrameScan scan;
    if (!scan.run(payload)) {
        reason = scan.tooDeep ? "nested deeper than " + std::to_string(kMaxNesting) : "not JSON";
    } else {
        // Within the nesting limit: building, copying and printing the value stay shallow.
        reason = takeMessage(Json::parse(payload, nullptr, false), message);
    }
    if (!reason.empty()) {
        keepReadableParts(scan, message);
        return false;
    }
    return true;
}

CLNativeMessagingPort::Incoming CLNativeMessagingPort::refuseOversized(uint32_t length) {
    Incoming incoming;
    incoming.reason = "frame of " + std::to_string(length) + " bytes exceeds the limit of " +
                      std::to_string(kMaxIncomingBytes);
    // The name comes first in the frames the extension sends: a prefix is enough to read it.
    std::string prefix(kRefusedFramePrefixBytes, '\0');
    if (!readExactly(prefix.data(), prefix.size())) {
        return incoming;  // input ended inside the frame
    }
    FrameScan scan;
    scan.run(prefix);
    keepReadableParts(scan, incoming.message);
    // Skipping keeps the stream in step, so the next frame is read normally.
    incoming.status = skip(length - prefix.size()) ? Status::Refused : Status::Ended;
    return incoming;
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
        return refuseOversized(length);
    }
    std::string payload;
    if (!readPayload(length, payload)) {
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
    return CLPosixIO::writeAll(m_nOutputFd, std::string_view(data, size));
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
