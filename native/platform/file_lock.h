#pragma once
// Advisory file locks: an exclusive lock on an open file, dropped when the file is closed (also by
// the system when the process ends, however it ends).

#include <string>

#include "core/result.h"
#include "platform/unique_fd.h"

namespace velmorin::platform {

// Opens `path` write-only, creating it with permission bits 0666 (less the file-creation mask)
// and truncating it, close-on-exec, then takes an exclusive lock on it without waiting. The lock
// belongs to this open file: another open of the same file, in this process or any other, cannot
// take it until this one is closed. Fails with the system's error text when the file cannot be
// opened or the lock is held elsewhere; the file is then closed again.
Result<UniqueFd> open_exclusively_locked(const std::string& path);

}  // namespace velmorin::platform
