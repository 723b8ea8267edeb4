/*
 * Finds the user's download folder: the one named in the XDG user-dirs.dirs file, or Downloads in
 * the home folder when that file cannot be opened or names none.
 */
#include "platform/downloads.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/image_names.h"
#include "platform/paths.h"

namespace velmorin::platform {

std::optional<std::string> downloads_dir() {
    auto home = home_dir();
    if (!home) return std::nullopt;
    // XDG: a relative XDG_CONFIG_HOME is invalid and ignored.
    const char* config_home = std::getenv("XDG_CONFIG_HOME");
    // An empty XDG_CONFIG_HOME fails the same test, since its first character is the terminator.
    const std::string config = config_home && *config_home == '/' ? config_home : home.value() + "/.config";
    std::ifstream file(config + "/user-dirs.dirs", std::ios::binary);
    if (file) {
        std::ostringstream contents;
        contents << file.rdbuf();
        if (auto named = download_dir_from_user_dirs(contents.str(), home.value())) return named;
    }
    return join_path(home.value(), "Downloads");
}

}  // namespace velmorin::platform
