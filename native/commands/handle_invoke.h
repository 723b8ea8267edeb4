#pragma once
#include "commands/app_handle.h"
#include "commands/command_call.h"

namespace velmorin {

// Dispatches one call. Returns false, without answering, when the name is no command; the shell
// then rejects the call with command_not_found_text(). Otherwise the call has been answered, a
// task will answer it, or the process ends.
bool handle_invoke(CommandCall call, AppHandle& app);

}  // namespace velmorin
