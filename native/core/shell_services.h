#pragma once
// What the lifecycle rules need of the application shell and the system. The Qt shell implements
// it; tests use a recording fake.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/bundle.h"
#include "core/result.h"

namespace velmorin {

enum class DialogKind { Info, Warning };

// A native message dialog; the first button confirms.
struct DialogSpec {
    DialogKind kind = DialogKind::Info;
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
};

class ShellServices {
public:
    virtual ~ShellServices() = default;

    // Window operations by label. Each may fail; callers decide whether that matters.
    virtual bool window_exists(std::string_view label) = 0;
    virtual Result<void> unminimize(std::string_view label) = 0;
    virtual Result<void> show(std::string_view label) = 0;
    virtual Result<void> set_focus(std::string_view label) = 0;
    virtual Result<void> set_always_on_top(std::string_view label, bool on) = 0;
    virtual Result<bool> is_visible(std::string_view label) = 0;

    // Shows a dialog from the main thread and calls `answered` once with whether the confirming
    // button was pressed. A request that cannot reach the main thread is dropped with its
    // callback (which is then destroyed without being called).
    virtual void show_dialog(DialogSpec dialog, std::function<void(bool)> answered) = 0;

    // Sends an event with a JSON payload to every window, its members in the order given.
    virtual void emit_all(std::string_view event, const nlohmann::ordered_json& payload) = 0;

    // The running executable's path as the system reports it.
    virtual Result<std::string> executable_path() = 0;
    // Starts a program without waiting for it; failures are silent.
    virtual void start_detached(const LaunchCommand& command) = 0;
    // Runs `work` on a new plain thread, detached; failing to start one is fatal.
    virtual void start_thread(std::function<void()> work) = 0;
    // Sleeps the calling thread for the whole time.
    virtual void sleep_seconds(int seconds) = 0;
    // Ends the process at once with this status.
    [[noreturn]] virtual void exit_process(int status) = 0;
};

}  // namespace velmorin
