#pragma once
// The running shell as commands and lifecycle rules see it.

#include <functional>

#include "commands/app_handle.h"
#include "core/shell_services.h"

namespace velmorin {

class Shell;
class WebViewWindow;

class ShellAppHandle : public AppHandle, public ShellServices {
public:
    explicit ShellAppHandle(Shell& shell) : shell_(shell) {}

    // AppHandle
    void show_main_window() override;
    ManagedState& state() override;
    ShellServices* services() override { return this; }
    // On a pool of the tasks' own, apart from Qt's global one.
    void spawn_task(std::function<void()> work) override;

    // Both
    [[noreturn]] void exit_process(int status) override;

    // ShellServices: window operations run on the main thread, also when asked from another.
    bool window_exists(std::string_view label) override;
    Result<void> unminimize(std::string_view label) override;
    Result<void> show(std::string_view label) override;
    Result<void> set_focus(std::string_view label) override;
    Result<void> set_always_on_top(std::string_view label, bool on) override;
    Result<bool> is_visible(std::string_view label) override;
    void show_dialog(DialogSpec dialog, std::function<void(bool)> answered) override;
    void emit_all(std::string_view event, const nlohmann::ordered_json& payload) override;
    Result<std::string> executable_path() override;
    void start_detached(const LaunchCommand& command) override;
    void start_thread(std::function<void()> work) override;
    void sleep_seconds(int seconds) override;

private:
    // Closes the windows and the web profile so that the engine writes what pages stored; bounded.
    void close_web_engine();
    Result<void> with_window(std::string_view label, const std::function<void(WebViewWindow&)>& act);

    Shell& shell_;
};

}  // namespace velmorin
