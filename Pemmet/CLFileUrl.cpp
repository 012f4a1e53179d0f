#include "CLFileUrl.h"

std::string CLFileUrlFromPath(const std::string& path) {
    return "file://" + path;
}
std::string CLPathFromUrlText(const std::string& urlText) {
    return urlText;
}
