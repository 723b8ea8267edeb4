#pragma once
// Remote control sessions as the shell keeps them, by the window whose page is controlled: while
// any runs, the stop keys are grabbed on the whole display; when one ends (its page ends it, its
// window goes, the app quits), every mouse button its input still holds is released.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "commands/app_handle.h"
#include "commands/command_call.h"
#include "core/remote_control_rules.h"
#include "platform/stop_keys.h"

namespace velmorin {

class RemoteControlSessions {
public:
    using GrabStopKeys =
        std::function<Result<std::unique_ptr<platform::StopKeyGrab>>(std::function<void(StopGesture)>)>;
    using ReleaseButtons = std::function<void(const std::vector<MouseButton>&)>;

    // With this machine's grab and input synthesizer.
    RemoteControlSessions();
    RemoteControlSessions(GrabStopKeys grab, ReleaseButtons release);

    // The window's session runs; `stopped` hears the stop gestures, from another thread. True when
    // the stop keys are held for it (false when another program holds them).
    bool start(const std::string& label, std::function<void(StopGesture)> stopped);
    // The window's session ends; also releases what its input holds without a session.
    void end(const std::string& label);
    void end_all();
    // An action of the window's remote input that was posted.
    void posted(const std::string& label, const RemoteInputAction& action);

private:
    void release_locked(const std::string& label);

    GrabStopKeys grab_;
    ReleaseButtons release_;
    std::mutex mutex_;
    std::set<std::string> active_;
    std::map<std::string, HeldButtons> held_;
    std::unique_ptr<platform::StopKeyGrab> stop_keys_;
    std::function<void(StopGesture)> stopped_;
};

// set_remote_control_active {active}: starts or ends the caller's session; answers whether the
// stop keys are grabbed (always false when ending).
Result<Json> set_remote_control_active_command(const CommandCall& call, AppHandle& app);

// The window is gone, or the process ends: its sessions end, if the state is registered.
void end_remote_control(ManagedState& state, const std::string& label);
void end_all_remote_control(ManagedState& state);

}  // namespace velmorin
