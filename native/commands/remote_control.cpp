/*
 * Tracks which windows are under remote control and which mouse buttons their input left down. The
 * first successful grab of the stop keys is shared by later starts and given back when the last
 * session ends. Posted actions feed a record per window, which ending the session turns into
 * button releases. One mutex guards this state, and the grab's own callback takes it too.
 */
#include "commands/remote_control.h"

#include "platform/input_synthesizer.h"

namespace velmorin {
namespace {

// Opens its own synthesizer, since the one an input call used is gone once that call has answered.
// If none opens, nothing is released.
void release_with_synthesizer(const std::vector<MouseButton>& buttons) {
    auto synthesizer = platform::open_input_synthesizer();
    if (!synthesizer) return;
    // Each one whatever became of the one before.
    for (MouseButton button : buttons) (void)synthesizer.value()->button(button, false);
}

}  // namespace

RemoteControlSessions::RemoteControlSessions()
    : RemoteControlSessions(platform::grab_stop_keys, release_with_synthesizer) {}

RemoteControlSessions::RemoteControlSessions(GrabStopKeys grab, ReleaseButtons release)
    : grab_(std::move(grab)), release_(std::move(release)) {}

bool RemoteControlSessions::start(const std::string& label, std::function<void(StopGesture)> stopped) {
    std::lock_guard lock(mutex_);
    active_.insert(label);
    stopped_ = std::move(stopped);
    // A failed grab leaves stop_keys_ null, so the next start tries again; the window counts as
    // active either way.
    if (!stop_keys_) {
        // The grab outlives any one window's callback: it tells whichever started last.
        auto grabbed = grab_([this](StopGesture gesture) {
            std::function<void(StopGesture)> tell;
            {
                std::lock_guard lock(mutex_);
                // Copied so that the call runs outside the lock and survives an end that clears
                // stopped_ meanwhile.
                tell = stopped_;
            }
            if (tell) tell(gesture);
        });
        if (grabbed) stop_keys_ = std::move(grabbed.value());
    }
    return stop_keys_ != nullptr;
}

void RemoteControlSessions::end(const std::string& label) {
    std::unique_ptr<platform::StopKeyGrab> released;
    {
        std::lock_guard lock(mutex_);
        active_.erase(label);
        release_locked(label);
        // With A and B active, ending A keeps the grab; ending B empties the set and gives it up.
        if (active_.empty()) {
            released = std::move(stop_keys_);
            stopped_ = nullptr;
        }
    }
    // Given back outside the lock: its thread may be waiting for it to tell of a gesture.
    released.reset();
}

void RemoteControlSessions::end_all() {
    std::unique_ptr<platform::StopKeyGrab> released;
    {
        std::lock_guard lock(mutex_);
        active_.clear();
        while (!held_.empty()) release_locked(held_.begin()->first);
        released = std::move(stop_keys_);
        stopped_ = nullptr;
    }
    released.reset();
}

void RemoteControlSessions::posted(const std::string& label, const RemoteInputAction& action) {
    std::lock_guard lock(mutex_);
    // Creates the window's record on its first action, whether or not a session was started.
    held_[label].note(action);
}

// The caller holds mutex_. Erasing the entry means its buttons are released once, and lets the
// loop in end_all finish.
void RemoteControlSessions::release_locked(const std::string& label) {
    auto it = held_.find(label);
    if (it == held_.end()) return;
    auto buttons = it->second.take();
    held_.erase(it);
    if (!buttons.empty()) release_(buttons);
}

Result<Json> set_remote_control_active_command(const CommandCall& call, AppHandle& app) {
    ArgReader args(call.name, call.args);
    VELMORIN_TRY(auto active, args.boolean("active"));
    if (!app.state().has<RemoteControlSessions>()) return Json(false);
    auto& sessions = app.state().get<RemoteControlSessions>();
    if (!active) {
        sessions.end(call.caller_label);
        return Json(false);
    }
    // May be null; the keys are still grabbed then, but a gesture is told to nobody.
    ShellServices* shell = app.services();
    return Json(sessions.start(call.caller_label, [shell](StopGesture gesture) {
        if (shell) shell->emit_all(kRemoteControlStopKeysEvent, {{"gesture", stop_gesture_name(gesture)}});
    }));
}

void end_remote_control(ManagedState& state, const std::string& label) {
    if (state.has<RemoteControlSessions>()) state.get<RemoteControlSessions>().end(label);
}

void end_all_remote_control(ManagedState& state) {
    if (state.has<RemoteControlSessions>()) state.get<RemoteControlSessions>().end_all();
}

}  // namespace velmorin
