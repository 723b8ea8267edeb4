#pragma once
// download_and_install_update: the page's call to update the app.

#include "commands/app_handle.h"
#include "commands/command_call.h"

namespace velmorin {

// Reads "url", downloads and installs the update with this machine's services, and ends the
// process with status 0 once the new version has been started. Never answers on success.
Result<Json> download_and_install_update_command(const CommandCall& call, AppHandle& app);

}  // namespace velmorin
