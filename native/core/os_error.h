#pragma once
#include <string>

namespace velmorin {

// The system's description of an error code followed by " (os error N)".
std::string os_error_text(int code);

// The text for a write that made no progress.
inline constexpr const char* kWriteZeroText = "failed to write whole buffer";

}  // namespace velmorin
