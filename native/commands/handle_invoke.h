#pragma once
#include <string>
#include <string_view>

#include "commands/app_handle.h"
#include "commands/command_call.h"

namespace velmorin {

// Dispatches one call. Returns false, without answering, when the name is no command; the shell
// then rejects the call with command_not_found_text(). Otherwise the call has been answered, a
// task will answer it, or the process ends.
bool handle_invoke(CommandCall call, AppHandle& app);

// The text a call of an unknown name is rejected with.
inline std::string command_not_found_text(std::string_view name) {
    return "Command " + std::string(name) + " not found";
}

}  // namespace velmorin
