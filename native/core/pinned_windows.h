#pragma once
// Pinned windows stay above the others: the set of their labels and the focus rules.

#include <mutex>
#include <set>
#include <string>

#include "core/events.h"
#include "core/shell_services.h"

namespace velmorin {

struct PinnedWindows {
    std::mutex mutex;
    std::set<std::string> labels;
};

// Adds or removes the caller's label and sets its always-on-top state, both under the mutex.
void set_window_pinned(PinnedWindows& pinned, ShellServices& shell, const std::string& label, bool pin);

// Destroyed windows leave the set; focus changes put the pinned windows back on top. `pinned`
// may be null (nothing registered), which counts as an empty set.
void on_pinned_window_event(PinnedWindows* pinned, ShellServices& shell, const WindowEvent& event);

}  // namespace velmorin
