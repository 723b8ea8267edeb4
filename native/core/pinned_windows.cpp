/*
 * Keeps the set of pinned labels and reapplies the always-on-top state from it when window events
 * arrive. The pinning call writes the set, destruction removes a label, and other events read a
 * copy; shell results are discarded, so a failed call does not stop the rest.
 */
#include "core/pinned_windows.h"

namespace velmorin {

void set_window_pinned(PinnedWindows& pinned, ShellServices& shell, const std::string& label, bool pin) {
    std::lock_guard lock(pinned.mutex);
    if (pin)
        pinned.labels.insert(label);
    else
        pinned.labels.erase(label);
    (void)shell.set_always_on_top(label, pin);
}

void on_pinned_window_event(PinnedWindows* pinned, ShellServices& shell, const WindowEvent& event) {
    // Returns before any shell call, as the window named by the event is gone.
    if (event.kind == WindowEventKind::Destroyed) {
        if (!pinned) return;
        std::lock_guard lock(pinned->mutex);
        pinned->labels.erase(event.label);
        return;
    }
    // No window operation runs under the mutex: work on a copy.
    std::set<std::string> snapshot;
    if (pinned) {
        std::lock_guard lock(pinned->mutex);
        snapshot = pinned->labels;
    }
    const bool is_pinned = snapshot.count(event.label) != 0;
    const bool focused = event.kind == WindowEventKind::Focused;
    if (is_pinned) (void)shell.set_always_on_top(event.label, true);
    if (!focused) {
        if (!is_pinned) (void)shell.set_always_on_top(event.label, false);
        return;
    }
    // Only a focus event gets here. Switching the state off and on makes the shell apply it anew
    // to each other pinned window, in label order.
    for (const auto& label : snapshot) {
        if (label == event.label || !shell.window_exists(label)) continue;
        (void)shell.set_always_on_top(label, false);
        (void)shell.set_always_on_top(label, true);
    }
}

}  // namespace velmorin
