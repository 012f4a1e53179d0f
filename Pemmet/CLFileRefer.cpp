#include "CLFileRefer.h"

std::string CLFileRefer::openFileDialog(const std::optional<std::string>&,
                                        const std::optional<std::vector<std::string>>&,
                                        std::string*) {
    return kCancelValue;
}
std::string CLFileRefer::openSaveFileDialog(const std::optional<std::string>&) {
    return kCancelValue;
}
