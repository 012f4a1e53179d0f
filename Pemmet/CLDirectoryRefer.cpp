#include "CLDirectoryRefer.h"

std::string CLDirectoryRefer::openDialog(const std::optional<std::string>&) {
    return kCancelValue;
}
std::string CLDirectoryRefer::openDialogWithFiles(const std::optional<std::string>&, bool,
                                                  const std::optional<std::vector<std::string>>&,
                                                  std::vector<std::string>*) {
    return kCancelValue;
}
bool CLDirectoryRefer::findUrlNarrowFiles(const std::string&,
                                          const std::optional<std::vector<std::string>>&,
                                          std::vector<std::string>*) {
    return false;
}
bool CLDirectoryRefer::findUrlWideFiles(const std::string&,
                                        const std::optional<std::vector<std::string>>&,
                                        std::vector<std::string>*) {
    return false;
}
bool CLDirectoryRefer::findStringNarrowFiles(const std::string&,
                                             const std::optional<std::vector<std::string>>&,
                                             std::vector<std::string>*) {
    return false;
}
bool CLDirectoryRefer::findStringWideFiles(const std::string&,
                                           const std::optional<std::vector<std::string>>&,
                                           std::vector<std::string>*) {
    return false;
}
bool CLDirectoryRefer::getNarrowFiles(const std::optional<std::vector<std::string>>&,
                                      const std::optional<std::vector<std::string>>&,
                                      std::vector<std::string>*) {
    return false;
}
bool CLDirectoryRefer::getWideFiles(const std::optional<std::vector<std::string>>&,
                                    const std::optional<std::vector<std::string>>&,
                                    std::vector<std::string>*) {
    return false;
}
