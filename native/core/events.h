#pragma once
// Events the shell hands to the program's handlers.

#include <optional>
#include <string>

namespace velmorin {

enum class WindowEventKind { Focused, Unfocused, Destroyed };

struct WindowEvent {
    std::string label;
    WindowEventKind kind;
};

enum class RunEventKind { ExitRequested, Reopen };

struct RunEvent {
    RunEventKind kind;
    std::optional<int> exit_code;     // ExitRequested
    bool has_visible_windows = false;  // Reopen
};

enum class RunEventAnswer { Proceed, RefuseExit };

}  // namespace velmorin
