#pragma once
#include <string>

#include "core/result.h"

namespace velmorin {

// The system's description of an error code followed by " (os error N)".
std::string os_error_text(int code);

// The error for a failed system call: its text, and the kind of the codes callers act on
// (EEXIST; EACCES, EPERM and EROFS).
Error os_error(int code);

// The text for a write that made no progress.
inline constexpr const char* kWriteZeroText = "failed to write whole buffer";

}  // namespace velmorin
