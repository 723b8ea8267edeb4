#pragma once
// Native message dialogs, shown from the main thread whatever thread asks.

#include <functional>

#include "core/shell_services.h"

namespace velmorin {

// Shows `dialog` without a parent and calls `answered` once with whether its first (confirming)
// button was pressed; closing it any other way answers false. When the request cannot be posted to
// the main thread, `answered` is dropped uncalled.
void show_native_dialog(DialogSpec dialog, std::function<void(bool)> answered);

}  // namespace velmorin
