#pragma once
// Running a system tool to its end: the disk-image, copy and attribute tools of an install.

#include "core/bundle.h"
#include "core/install_system.h"
#include "core/result.h"

namespace velmorin::platform {

// Runs the command (a macOS tool is mapped to its stand-in, as for every start) with standard
// input from the null device and this process's environment, reads its standard output (dropped)
// and standard error to their ends, and waits for it. Fails with the system error text when the
// program cannot be started.
Result<ToolOutcome> run_and_wait(const LaunchCommand& command);

}  // namespace velmorin::platform
