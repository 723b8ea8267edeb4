#pragma once
// Files and folders, for the commands that store downloads.

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "platform/unique_fd.h"

namespace velmorin::platform {

// Creates the folder and every missing parent (mode 0777 less the file-creation mask). An
// existing folder, or a link to one, is success.
Result<void> create_dir_all(const std::string& path);

// True when anything is at the path, links followed; a failure to tell counts as nothing.
bool path_exists(const std::string& path);

// Creates a file that did not exist (mode 0666 less the mask), never opening an existing entry
// and never following a link in its place; open for writing. Fails with kind Exists when an
// entry of that name is already there.
Result<UniqueFd> create_new_file(const std::string& path);

// Writes every byte, going on after short or interrupted writes.
Result<void> write_all(int fd, std::string_view bytes);

// The absolute path with every link resolved, or none.
std::optional<std::string> canonical_path(const std::string& path);

}  // namespace velmorin::platform
