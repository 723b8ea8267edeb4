#pragma once
#include <string_view>

namespace velmorin::platform {

// Opens each of standard input, output and error that is not open on /dev/null (read and write),
// so later opens never land on descriptors 0-2. Aborts when /dev/null cannot be opened.
void ensure_standard_streams();

// Writes to a closed pipe or socket then fail with EPIPE instead of ending the process.
void ignore_sigpipe();

// Names the calling thread (at most 15 bytes are kept by the system).
void name_current_thread(std::string_view name);

}  // namespace velmorin::platform
