#include "CLFileUrl.h"

#include <glib.h>

#include <filesystem>
#include <memory>

namespace {

struct GFreeDeleter {
    void operator()(char* text) const { g_free(text); }
};
using GText = std::unique_ptr<char, GFreeDeleter>;

void removeEvery(std::string& text, const std::string& part) {
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) {
        text.erase(at, part.size());
    }
}

}  // namespace

std::string CLFileUrlFromPath(const std::string& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    const std::string full = ec ? path : absolute.string();
    GText uri(g_filename_to_uri(full.c_str(), nullptr, nullptr));
    return uri ? std::string(uri.get()) : "file://" + full;
}

std::string CLPathFromUrlText(const std::string& urlText) {
    std::string text = urlText;
    removeEvery(text, "file://");
    GText decoded(g_uri_unescape_string(text.c_str(), nullptr));
    return decoded ? std::string(decoded.get()) : std::string();
}
