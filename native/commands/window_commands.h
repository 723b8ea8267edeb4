#pragma once
// Commands about the app's windows: pinning the caller and confirming a quit.

#include <functional>

#include "commands/app_handle.h"
#include "commands/command_call.h"

namespace velmorin {

// Pins or unpins the calling window (argument "pinned").
Result<Json> set_window_pinned_command(const CommandCall& call, AppHandle& app);

// Asks the user in a native dialog; answers true for "Quit", else false. Never an error.
void confirm_quit(const CommandCall& call, AppHandle& app, std::function<void(Result<Json>)> answer);

}  // namespace velmorin
