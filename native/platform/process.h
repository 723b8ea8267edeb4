#pragma once
// Starting programs. The macOS system tools the app relies on are mapped, on this machine, to
// stand-in programs shipped in the bundle's Contents/Resources/stand-ins.

#include <string>

#include "core/bundle.h"
#include "core/result.h"

namespace velmorin::platform {

// The running executable's path.
Result<std::string> executable_path();

// The program that actually runs for `program`: a stand-in for a macOS tool that this machine
// lacks, else `program` itself.
std::string resolve_program(const std::string& program);

// Whether one of this process's open files is the file at `path`.
bool process_has_open(const std::string& path);

// Starts the command with this process's standard streams and environment, without a shell and
// without waiting; the child is reaped in the background when it ends.
Result<void> start_detached(const LaunchCommand& command);

}  // namespace velmorin::platform
