#pragma once
// Running the tools of an install to their end, and starting the installed app.

#include "core/bundle.h"
#include "core/install_system.h"
#include "core/result.h"

namespace velmorin::platform {

// Runs the command (a macOS tool is mapped to its stand-in, as for every start) with standard
// input from the null device and this process's environment, reads its standard output (dropped)
// and standard error to their ends, and waits for it. It inherits no other descriptor. Fails with
// the system error text when the program cannot be started.
Result<ToolOutcome> run_and_wait(const LaunchCommand& command);

// Starts the command (mapped like every start) with this process's standard streams and
// environment and does not wait for it; it is reaped in the background when it ends. Like a
// launch through the system on macOS, it inherits no other descriptor: a relaunched app must not
// hold this process's sockets and locked files.
Result<void> start_alone(const LaunchCommand& command);

}  // namespace velmorin::platform
