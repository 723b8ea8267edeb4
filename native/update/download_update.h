#pragma once
// download_and_install_update: streams an update's disk image into a private folder with
// progress events, then installs it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/result.h"
#include "core/update_rules.h"
#include "platform/http_client.h"

namespace velmorin {

// A download slower than 1 KB/s for 30 s in a row has stalled: it is stopped rather than holding
// its thread for good.
inline constexpr platform::LowSpeedLimit kUpdateLowSpeed{1024, 30};

struct UpdateServices {
    platform::HttpClient& http;
    // Where the update's private folder is made.
    std::string temporary_folder;
    // Sends one "update-download-progress" payload to every window.
    std::function<void(const nlohmann::ordered_json&)> progress;
    // Installs the stored image, mounting it inside `work_folder`; success means the new version
    // has been started.
    std::function<Result<void>(const std::string& image, const std::string& work_folder)> install;
    std::uint64_t max_bytes = kMaxUpdateBytes;
    platform::LowSpeedLimit low_speed = kUpdateLowSpeed;
    std::function<ProgressThrottle::Clock::time_point()> now = [] { return ProgressThrottle::Clock::now(); };
};

// Downloads `url` and installs it. Success means the caller ends the process; every failure is
// the text the page shows. The image and the mount point live in a private folder made for this
// call and removed when it ends. One update runs at a time in a process: a call made while
// another runs is refused.
Result<void> download_and_install_update(const std::string& url, const UpdateServices& services);

}  // namespace velmorin
