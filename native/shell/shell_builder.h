#pragma once
// Collects the program's registrations, then builds the application from the manifest.

#include <functional>
#include <memory>
#include <vector>

#include "commands/app_handle.h"
#include "commands/command_call.h"
#include "core/events.h"
#include "core/managed_state.h"
#include "core/manifest.h"
#include "core/result.h"
#include "shell/facility.h"

namespace velmorin {

class Shell;

using InvokeHandler = std::function<bool(CommandCall, AppHandle&)>;
using WindowEventHandler = std::function<void(Shell&, const WindowEvent&)>;
using SetupHook = std::function<Result<void>(Shell&)>;
using RunEventHandler = std::function<RunEventAnswer(Shell&, const RunEvent&)>;

struct ShellRegistrations {
    std::vector<Facility> facilities;
    ManagedState state;
    InvokeHandler invoke_handler;
    std::vector<WindowEventHandler> window_event_handlers;
    SetupHook setup;
};

class ShellBuilder {
public:
    // Registers the app's scheme with the web engine, which must happen before the application
    // object exists.
    ShellBuilder();

    ShellBuilder& plugin(Facility facility);
    template <typename T>
    ShellBuilder& manage(std::shared_ptr<T> state) {
        registrations_.state.put(std::move(state));
        return *this;
    }
    ShellBuilder& invoke_handler(InvokeHandler handler);
    ShellBuilder& on_window_event(WindowEventHandler handler);
    ShellBuilder& setup(SetupHook hook);

    // The application, or the reason it could not be built.
    Result<std::unique_ptr<Shell>> build(AppManifest manifest);

private:
    ShellRegistrations registrations_;
};

}  // namespace velmorin
