#include "app/lifecycle.h"

#include "core/pinned_windows.h"
#include "shell/shell.h"

namespace velmorin {

Result<void> setup_app(Shell& shell) {
    // The first definition labelled "main"; without one the app runs without a main window.
    if (const WindowDefinition* main = find_window_definition(shell.manifest(), "main")) {
        auto created = shell.create_window(*main);
        if (!created) return make_error(created.error());
    }
    return {};
}

void on_window_event(Shell& shell, const WindowEvent& event) {
    if (event.kind == WindowEventKind::Destroyed) {
        auto& pinned = shell.state().get<PinnedWindows>();
        std::lock_guard lock(pinned.mutex);
        pinned.labels.erase(event.label);
    }
}

RunEventAnswer on_run_event(Shell&, const RunEvent& event) {
    return event.kind == RunEventKind::ExitRequested ? RunEventAnswer::RefuseExit : RunEventAnswer::Proceed;
}

}  // namespace velmorin
