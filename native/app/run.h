#pragma once

namespace velmorin {

// Assembles and runs the application. Never returns: the process ends while the loop runs.
[[noreturn]] void run();

// The process entry's one call.
[[noreturn]] void app_entry();

// The name of the thread that builds the application context.
inline constexpr const char* kContextThreadName = "gen-app-context";
inline constexpr unsigned long kContextThreadStack = 8ul * 1024 * 1024;

}  // namespace velmorin
