/*
 * Turns tray, dock and exit events into calls on ShellServices, which does the actual window,
 * dialog and process work. Events either bring the main window forward, start another instance, or
 * lead through the quit dialog to the end of the process. No state is kept here: each handler asks
 * the shell afresh whether the main window exists.
 */
#include "core/lifecycle_rules.h"

#include "core/one_shot.h"

namespace velmorin {

void show_main(ShellServices& shell, std::string_view label) {
    (void)shell.unminimize(label);
    (void)shell.show(label);
    (void)shell.set_focus(label);
    (void)shell.set_always_on_top(label, false);
}

void main_window_watchdog_check(ShellServices& shell) {
    if (!shell.window_exists(kMainLabel)) return;
    auto visible = shell.is_visible(kMainLabel);
    // A failed visibility query is treated like a visible window: nothing is touched.
    if (!visible || visible.value()) return;
    (void)shell.show(kMainLabel);
    (void)shell.set_focus(kMainLabel);
}

void open_new_login_window(ShellServices& shell) {
    auto executable = shell.executable_path();
    if (!executable) return;
    auto bundle = enclosing_app_bundle(executable.value());
    if (!bundle) return;
    shell.start_detached(new_instance_command(*bundle));
}

void on_tray_menu_event(ShellServices& shell, std::string_view item_id) {
    if (item_id == "show") {
        if (shell.window_exists(kMainLabel)) show_main(shell, kMainLabel);
    } else if (item_id == "new-login") {
        open_new_login_window(shell);
    } else if (item_id == "quit") {
        // On this (the main) thread: the question holds no thread while it is open, so nothing
        // that fills the task pool can keep it from being asked.
        tray_quit_task(shell);
    }
}

void on_tray_icon_event(ShellServices& shell, const TrayIconEvent& event) {
    if (event.kind == TrayIconEvent::Kind::Click && event.button == TrayIconEvent::Button::Left &&
        event.state == TrayIconEvent::State::Released && shell.window_exists(kMainLabel))
        show_main(shell, kMainLabel);
}

RunEventAnswer on_run_event(ShellServices& shell, const RunEvent& event) {
    switch (event.kind) {
    // Refused whatever the exit code; the tray's Quit ends the process through exit_process
    // instead.
    case RunEventKind::ExitRequested: return RunEventAnswer::RefuseExit;
    case RunEventKind::Reopen:
        // With another window visible, or no main window left, a reopen starts a further instance
        // instead.
        if (shell.window_exists(kMainLabel) && !event.has_visible_windows)
            show_main(shell, kMainLabel);
        else
            open_new_login_window(shell);
        return RunEventAnswer::Proceed;
    }
    return RunEventAnswer::Proceed;
}

DialogSpec quit_dialog() {
    return {DialogKind::Warning, "Quit Velmorin",
            "Quit Velmorin? Any open DM, room, and pop-out windows will be closed.", {"Quit", "Cancel"}};
}

void ask_quit(ShellServices& shell, std::function<void(bool)> done) {
    // Nothing waits while the dialog is open: the answer continues the work when it arrives.
    OneShot<bool> channel;
    // Set before the dialog is shown, so the continuation is in place however soon the answer
    // comes. A missing answer counts as "no".
    channel.on_value([done = std::move(done)](std::optional<bool> answer) { done(answer.value_or(false)); });
    // std::function needs a copyable callable; through the shared pointer its copies all use one
    // sender.
    auto sender = std::make_shared<OneShot<bool>::Sender>(channel.sender());
    shell.show_dialog(quit_dialog(), [sender](bool confirmed) { sender->send(confirmed); });
}

void tray_quit_task(ShellServices& shell) {
    ask_quit(shell, [&shell](bool confirmed) {
        if (!confirmed) return;
        shell.emit_all(kQuitRequestedEvent, nullptr);
        // The wait has its own thread so that the caller is not held up while the pages react to
        // the event. shell is captured by reference and must outlive both the dialog and this
        // thread.
        shell.start_thread([&shell] {
            shell.sleep_seconds(kQuitDelaySeconds);
            shell.exit_process(0);
        });
    });
}

}  // namespace velmorin
