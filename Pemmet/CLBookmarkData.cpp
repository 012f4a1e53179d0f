#include "CLBookmarkData.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace {

constexpr const char* kMagic = "lumbra-bookmark-1";

struct Parsed {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    std::string path;
};

// Layout: magic "\n" device "\n" inode "\n" path
std::optional<Parsed> parse(const std::vector<uint8_t>& data) {
    const std::string text(data.begin(), data.end());
    std::istringstream in(text);
    std::string magic, device, inode;
    if (!std::getline(in, magic) || magic != kMagic)
        return std::nullopt;
    if (!std::getline(in, device) || !std::getline(in, inode))
        return std::nullopt;
    Parsed parsed;
    try {
        parsed.device = std::stoull(device);
        parsed.inode = std::stoull(inode);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const auto pathStart = static_cast<size_t>(in.tellg());
    if (in.fail() || pathStart >= text.size())
        return std::nullopt;
    parsed.path = text.substr(pathStart);
    if (parsed.path.find('\0') != std::string::npos || parsed.path.front() != '/') {
        return std::nullopt;
    }
    return parsed;
}

}  // namespace

std::optional<std::vector<uint8_t>> CLBookmarkData::create(const std::string& path,
                                                           std::string* reason) {
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(path, ec).lexically_normal().string();
    struct stat status {};
    if (ec || ::stat(absolute.c_str(), &status) != 0) {
        if (reason)
            *reason = path + ": " + std::strerror(ec ? ec.value() : errno);
        return std::nullopt;
    }
    const std::string text = std::string(kMagic) + "\n" +
                             std::to_string(static_cast<unsigned long long>(status.st_dev)) + "\n" +
                             std::to_string(static_cast<unsigned long long>(status.st_ino)) + "\n" +
                             absolute;
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::optional<CLBookmarkData::Resolution> CLBookmarkData::resolve(const std::vector<uint8_t>& data,
                                                                  std::string* reason) {
    const auto parsed = parse(data);
    if (!parsed) {
        if (reason)
            *reason = "not bookmark data";
        return std::nullopt;
    }
    struct stat status {};
    if (::stat(parsed->path.c_str(), &status) != 0) {
        if (reason)
            *reason = parsed->path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    Resolution resolution;
    resolution.path = parsed->path;
    resolution.stale = status.st_dev != parsed->device || status.st_ino != parsed->inode;
    return resolution;
}

std::optional<std::string> CLBookmarkData::pathOf(const std::vector<uint8_t>& data) {
    const auto parsed = parse(data);
    if (!parsed)
        return std::nullopt;
    return parsed->path;
}

std::string CLBookmarkData::describe(const std::vector<uint8_t>& data) {
    std::string text = "<";
    char hex[3];
    for (size_t i = 0; i < data.size(); ++i) {
        if (i > 0 && i % 4 == 0)
            text += ' ';
        std::snprintf(hex, sizeof hex, "%02x", data[i]);
        text += hex;
    }
    return text + ">";
}
