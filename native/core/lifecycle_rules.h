#pragma once
// The main window, tray, dock and quit rules, over ShellServices.

#include <array>
#include <string_view>

#include "core/events.h"
#include "core/shell_services.h"

namespace velmorin {

inline constexpr std::string_view kMainLabel = "main";
inline constexpr int kWatchdogSeconds = 12;
inline constexpr int kQuitDelaySeconds = 3;
inline constexpr std::string_view kTrayTooltip = "Velmorin";
// Sent to every window after a confirmed quit from the tray.
inline constexpr std::string_view kQuitRequestedEvent = "quit-requested";
// The refusal to hide the main window when the desktop shows no tray to bring it back from.
inline constexpr std::string_view kNoTrayToHideToText = "There is no system tray to hide the main window to";

struct TrayMenuItem {
    std::string_view id;
    std::string_view text;
};

// The items are created in this order...
inline constexpr std::array<TrayMenuItem, 3> kTrayMenuItems{{
    {"show", "Open Velmorin"},
    {"quit", "Quit"},
    {"new-login", "New Login Window"},
}};
// ...and shown in this one.
inline constexpr std::array<std::string_view, 3> kTrayMenuOrder{"show", "new-login", "quit"};

struct TrayIconEvent {
    enum class Kind { Click, DoubleClick, Enter, Move, Leave } kind;
    enum class Button { Left, Right, Middle } button = Button::Left;
    enum class State { Pressed, Released } state = State::Released;
};

// Brings a window to the front: unminimize, show, focus, not always on top; each step runs
// whatever happened to the one before, and errors are discarded.
void show_main(ShellServices& shell, std::string_view label);

// Once, after the watchdog's delay: shows and focuses a main window that is still hidden.
void main_window_watchdog_check(ShellServices& shell);

// Starts a further instance of the app from its bundle; silent when there is none.
void open_new_login_window(ShellServices& shell);

void on_tray_menu_event(ShellServices& shell, std::string_view item_id);
void on_tray_icon_event(ShellServices& shell, const TrayIconEvent& event);
RunEventAnswer on_run_event(ShellServices& shell, const RunEvent& event);

// The quit confirmation.
DialogSpec quit_dialog();

// Shows the quit dialog and calls `done` once with the answer; false when it cannot be shown.
void ask_quit(ShellServices& shell, std::function<void(bool)> done);

// The tray's Quit: ask, then tell the pages and end the process a little later. Returns at once;
// the answer continues the work.
void tray_quit_task(ShellServices& shell);

}  // namespace velmorin
