#pragma once
#include <string_view>

namespace velmorin::platform {

// Writes the message and a newline to standard error and aborts at once: no unwinding, no
// clean-up and no exit handler runs.
[[noreturn]] void fatal(std::string_view message);

}  // namespace velmorin::platform
