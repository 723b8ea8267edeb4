#pragma once
// The program's hooks into the shell's life: setup, window events and run events.

#include "core/events.h"
#include "core/result.h"

namespace velmorin {

class Shell;

// Once, when the event loop is ready: creates the main window, hidden, from its definition.
Result<void> setup_app(Shell& shell);

// Every event of every window.
void on_window_event(Shell& shell, const WindowEvent& event);

// Every event of the event loop itself: exit requests are refused, so the process ends only
// through its own ways out.
RunEventAnswer on_run_event(Shell& shell, const RunEvent& event);

}  // namespace velmorin
