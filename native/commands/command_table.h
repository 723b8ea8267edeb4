#pragma once
// The body of every command this build answers, by name.

#include <functional>
#include <string_view>

#include "commands/app_handle.h"
#include "commands/command_call.h"

namespace velmorin {

// Reads the call's inputs (in the contract's order) and runs the command. The answer is the
// result; a body that ends the process never returns.
using CommandBody = std::function<Result<Json>(const CommandCall&, AppHandle&)>;

// The body for a command name, or null when this build has none for it.
const CommandBody* command_body(std::string_view name);

// A command that answers later, from whichever thread its answer arrives on (a dialog's, say),
// without holding a thread while it waits.
using DeferredBody = std::function<void(const CommandCall&, AppHandle&, std::function<void(Result<Json>)> answer)>;
const DeferredBody* deferred_command_body(std::string_view name);

}  // namespace velmorin
