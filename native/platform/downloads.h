#pragma once
// Where the user's downloads go, and showing a saved file to the user.

#include <optional>
#include <string>

namespace velmorin::platform {

// The user's Downloads folder as the desktop names it (on Linux the XDG download folder, else
// $HOME/Downloads), or none when there is no home folder to put it in. Not created here.
std::optional<std::string> downloads_dir();

// Opens the folder holding `path` in the desktop's file manager with the file selected. Asks
// and does not wait; nothing is reported.
void reveal_in_file_manager(const std::string& path);

}  // namespace velmorin::platform
