#pragma once
// download_and_install_update: streams an update's disk image into the temporary folder with
// progress events, then installs it.

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/result.h"
#include "platform/http_client.h"

namespace velmorin {

struct UpdateServices {
    platform::HttpClient& http;
    std::string temporary_folder;
    // Sends one "update-download-progress" payload to every window.
    std::function<void(const nlohmann::ordered_json&)> progress;
    // Installs the stored image; success means the new version has been started.
    std::function<Result<void>(const std::string& image)> install;
};

// Downloads `url` and installs it. Success means the caller ends the process; every failure is
// the text the page shows. One update runs at a time in a process: a call made while another
// runs is refused.
Result<void> download_and_install_update(const std::string& url, const UpdateServices& services);

}  // namespace velmorin
