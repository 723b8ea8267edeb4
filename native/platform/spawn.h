#pragma once
// Starting a program that is left to run on its own.

#include <sys/types.h>

#include <string>
#include <vector>

#include "core/result.h"

namespace velmorin::platform {

// Starts `program` (looked up on PATH when it holds no "/") with `args`, this process's
// environment and standard streams, and does not wait for it. A background thread reaps it when
// it ends, so no zombie is left. Fails with the system error text when it cannot be started.
Result<pid_t> spawn_detached(const std::string& program, const std::vector<std::string>& args);

}  // namespace velmorin::platform
