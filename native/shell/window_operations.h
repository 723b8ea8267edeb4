#pragma once
// The shell's built-in operations, once the access table has allowed them.

#include <string>
#include <string_view>

#include "commands/command_call.h"

namespace velmorin {

class Shell;
class WebViewWindow;

// Runs `operation` for the page of `caller` on the window labelled `target` (empty: the caller's).
Result<Json> perform_operation(Shell& shell, WebViewWindow& caller, const std::string& operation,
                               const std::string& target, const Json& args);

// Whether the shell has an operation of this name.
bool shell_implements(std::string_view operation);

}  // namespace velmorin
