#pragma once
// What `run` registers with the application builder, in this order. A template so the order can
// be checked against a recording builder.

#include <memory>

#include "commands/handle_invoke.h"
#include "commands/remote_control.h"
#include "commands/session_lock.h"
#include "core/pinned_windows.h"
#include "shell/facility.h"
#include "app/lifecycle.h"

namespace velmorin {

template <typename Builder>
Builder& register_all(Builder& builder) {
    builder.plugin(Facility::UrlOpener);
    builder.plugin(Facility::NativeDialog);
    builder.manage(std::make_shared<SessionLock>());
    builder.manage(std::make_shared<PinnedWindows>());
    builder.manage(std::make_shared<RemoteControlSessions>());
    builder.invoke_handler(handle_invoke);
    builder.on_window_event(on_window_event);
    builder.setup(setup_app);
    return builder;
}

}  // namespace velmorin
