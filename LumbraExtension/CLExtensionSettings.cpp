/*
 * Starts from built-in defaults and lets the main bundle's information override them one value at
 * a time, so one bad entry does not spoil the others. load() finishes by resolving a relative host
 * path against this program's folder, for the default name as well as a configured one.
 */
#include "CLExtensionSettings.h"

#include <unistd.h>

#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

#include "CLAppGroupsOperation.h"
#include "CLBundleInfo.h"

namespace {

// Positive whole numbers only; a zero interval would turn waiting into a busy loop.
std::optional<uint32_t> positiveNumber(const nlohmann::json& info, const char* key) {
    const auto value = info.find(key);
    if (value == info.end() || !value->is_number_integer()) {
        return std::nullopt;
    }
    const auto number = value->get<int64_t>();
    // 4294967295 passes, 4294967296 does not. An unsigned JSON number above the int64_t range
    // turns negative in the conversion and is refused as well.
    if (number <= 0 || number > UINT32_MAX) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(number);
}

// Falls back to the current folder when the link can't be read.
std::filesystem::path ownFolder() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path() : self.parent_path();
}

}  // namespace

CLExtensionSettings CLExtensionSettings::defaults() {
    return {"lumbra", CLAppGroupsOperation::kPollingIntervalMs, CLAppGroupsOperation::kPollingRetry,
            CLAppGroupsOperation::kEndPollingIntervalMs, CLAppGroupsOperation::kEndPollingRetry};
}

CLExtensionSettings CLExtensionSettings::load() {
    CLExtensionSettings settings = defaults();
    const auto info = CLBundleInfo::mainInfo();
    if (info) {
        const auto host = info->find("hostExecutable");
        if (host != info->end() && host->is_string() && !host->get<std::string>().empty()) {
            settings.hostExecutable = host->get<std::string>();
        }
        settings.pollingInterval =
            positiveNumber(*info, "pollingInterval").value_or(settings.pollingInterval);
        settings.pollingRetry =
            positiveNumber(*info, "pollingRetry").value_or(settings.pollingRetry);
        settings.endPollingInterval =
            positiveNumber(*info, "endPollingInterval").value_or(settings.endPollingInterval);
        settings.endPollingRetry =
            positiveNumber(*info, "endPollingRetry").value_or(settings.endPollingRetry);
    }
    // With this program in /opt/app/bin, "lumbra" becomes /opt/app/bin/lumbra and "../lib/host"
    // becomes /opt/app/lib/host.
    std::filesystem::path host(settings.hostExecutable);
    if (host.is_relative()) {
        settings.hostExecutable = (ownFolder() / host).lexically_normal().string();
    }
    return settings;
}
