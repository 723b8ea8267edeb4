#include "app/lifecycle.h"

#include "commands/remote_control.h"
#include "core/lifecycle_rules.h"
#include "core/pinned_windows.h"
#include "platform/fatal.h"
#include "platform/process_start.h"
#include "shell/shell.h"
#include "shell/shell_app_handle.h"
#include "shell/tray.h"

namespace velmorin {

Result<void> setup_app(Shell& shell) {
    // The first definition labelled "main"; without one the app runs without a main window.
    if (const WindowDefinition* main = find_window_definition(shell.manifest(), kMainLabel)) {
        VELMORIN_TRY_VOID(shell.create_window(*main));
    }
    VELMORIN_TRY(auto tray, create_tray(shell.app_handle(), shell.manifest().default_icon));
    shell.adopt_tray(std::move(tray));
    ShellServices& services = shell.app_handle();
    // An end the system asks for is an orderly one, like Quit: status 0.
    platform::on_end_request([&services] { services.exit_process(0); });
    services.start_thread([&services] {
        services.sleep_seconds(kWatchdogSeconds);
        main_window_watchdog_check(services);
    });
    return {};
}

void on_window_event(Shell& shell, const WindowEvent& event) {
    PinnedWindows* pinned = shell.state().has<PinnedWindows>() ? &shell.state().get<PinnedWindows>() : nullptr;
    on_pinned_window_event(pinned, shell.app_handle(), event);
    // A controlled page that goes with its window leaves nothing pressed and no keys grabbed.
    if (event.kind == WindowEventKind::Destroyed) end_remote_control(shell.state(), event.label);
}

RunEventAnswer on_run_event(Shell& shell, const RunEvent& event) {
    return velmorin::on_run_event(static_cast<ShellServices&>(shell.app_handle()), event);
}

}  // namespace velmorin
