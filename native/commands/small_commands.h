#pragma once
// The small commands: quitting, the performance tier, showing the main window, the built-in
// server URL.

#include "commands/app_handle.h"
#include "commands/command_call.h"

namespace velmorin {

// The built-in default chat server base URL, fixed when the program is built.
std::string_view default_server_url();

[[noreturn]] Result<Json> quit_app(const CommandCall&, AppHandle& app);
Result<Json> os_perf_tier(const CommandCall&, AppHandle&);
Result<Json> show_main_window(const CommandCall&, AppHandle& app);
Result<Json> default_server_url_command(const CommandCall&, AppHandle&);

}  // namespace velmorin
