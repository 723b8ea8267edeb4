#pragma once
#include <string>
#include <string_view>

#include "core/result.h"

namespace velmorin::platform {

// The user's home folder: HOME when set and not empty, else the user database's entry.
Result<std::string> home_dir();

// The per-user application-data folder named after the bundle identifier: $XDG_DATA_HOME/<id>
// when XDG_DATA_HOME is an absolute path, else $HOME/.local/share/<id>. Not created here.
Result<std::string> app_data_dir(std::string_view identifier);

}  // namespace velmorin::platform
