#pragma once
// save_image_to_downloads: downloads an image a page shows into the user's Downloads folder.

#include <functional>
#include <optional>
#include <string>

#include "commands/app_handle.h"
#include "commands/command_call.h"
#include "core/image_names.h"
#include "platform/files.h"
#include "platform/http_client.h"

namespace velmorin {

// What a save needs of the machine besides its files.
struct SaveImageServices {
    platform::HttpClient& http;
    // The folder to save into (Downloads, else home), or none.
    std::function<std::optional<std::string>()> destination;
    // Shows the saved file (its canonical path) to the user; the outcome is not looked at.
    std::function<void(const std::string&)> reveal;
    // The largest body saved; beyond it the save fails and its file is removed.
    std::uint64_t max_bytes = kMaxSavedImageBytes;
};

// The folder saved files go to: the user's Downloads folder, else the home folder, or none.
std::optional<std::string> downloads_or_home();

// A file this process created under a name that was free: it replaces and writes through nothing.
struct FreshFile {
    std::string path;
    // The candidate taken (see `numbered_name`): 0 for the name itself.
    std::uint64_t n = 0;
    platform::UniqueFd fd;
};

// Creates the first free name in `folder` (`name`, then "name (1)"...), empty and open for
// writing; a name taken between the look and the creation moves on to the next one.
Result<FreshFile> create_free_file(const std::string& folder, const std::string& name);

// Downloads `url` and stores the body under the first free name in the destination folder,
// never replacing or writing through an existing entry. The body is written as it comes, and a
// save that fails removes its file. Answers the saved file's path.
Result<std::string> save_image_to_downloads(const std::string& url, const SaveImageServices& services);

// The command: reads "url" and saves with this machine's services.
Result<Json> save_image_to_downloads_command(const CommandCall& call, AppHandle& app);

}  // namespace velmorin
