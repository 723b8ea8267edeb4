#pragma once
// What commands need of the running application. The shell implements it; tests use fakes.

#include <functional>

#include "core/managed_state.h"
#include "core/shell_services.h"

namespace velmorin {

class AppHandle {
public:
    virtual ~AppHandle() = default;

    // show_main on the window labelled "main", when there is one; failures are ignored.
    virtual void show_main_window() = 0;

    // Ends the process at once with this status: no window is closed and no destructor runs.
    [[noreturn]] virtual void exit_process(int status) = 0;

    // Runs `work` on the async runtime's worker threads; nobody waits for it.
    virtual void spawn_task(std::function<void()> work) = 0;

    // The state registered at start-up (SessionLock, PinnedWindows).
    virtual ManagedState& state() = 0;

    // Windows, dialogs and the rest of the shell, for the commands that act on them; null where
    // there is no shell.
    virtual ShellServices* services() { return nullptr; }
};

}  // namespace velmorin
