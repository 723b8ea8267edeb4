#include "commands/input_commands.h"

#include <thread>
#include <vector>

#include "commands/remote_control.h"
#include "core/remote_input.h"

namespace velmorin {
namespace {

// One call's use of a synthesizer: posts through it, pauses after each event posted, and at the
// end releases the keys it pressed, whatever happened in between.
class InputSession {
public:
    InputSession(platform::InputSynthesizer& synthesizer, const std::function<void()>& pause)
        : synthesizer_(synthesizer), pause_(pause) {}
    ~InputSession() {
        for (auto key = held_.rbegin(); key != held_.rend(); ++key) (void)posted(synthesizer_.key(*key, false));
    }
    InputSession(const InputSession&) = delete;
    InputSession& operator=(const InputSession&) = delete;

    Result<void> perform(const RemoteInputAction& action) {
        if (const auto* move = std::get_if<MoveTo>(&action)) return posted(synthesizer_.move_to(move->x, move->y));
        if (const auto* button = std::get_if<PressButton>(&action)) {
            if (button->move_first) {
                // A failed move stops the call before anything is pressed or released.
                auto moved = posted(synthesizer_.move_to(button->move_first->x, button->move_first->y));
                if (!moved) return moved;
            }
            return posted(synthesizer_.button(button->button, button->press));
        }
        if (const auto* scroll = std::get_if<ScrollLines>(&action)) return posted(synthesizer_.scroll(scroll->lines));
        if (const auto* key = std::get_if<PressKey>(&action)) {
            auto sent = posted(synthesizer_.key(key->key, key->press));
            if (sent && key->press) held_.push_back(key->key);
            return sent;
        }
        return {};
    }

private:
    Result<void> posted(Result<void> sent) {
        if (sent) pause_();
        return sent;
    }

    platform::InputSynthesizer& synthesizer_;
    const std::function<void()>& pause_;
    std::vector<InputKey> held_;
};

}  // namespace

Result<Json> inject_input_event(const CommandCall& call, const SynthesizerFactory& open_synthesizer,
                                const std::function<void()>& pause,
                                const std::function<void(const RemoteInputAction&)>& posted) {
    ArgReader args(call.name, call.args);
    VELMORIN_TRY(auto value, args.value("event"));
    auto event = read_remote_input_event(*value);
    if (!event) return reworded(event.failure(), args.error("event", event.error()));

    VELMORIN_TRY(auto synthesizer, open_synthesizer());
    const RemoteInputAction action = remote_input_action(event.value());
    Result<void> done;
    {
        InputSession session(*synthesizer, pause);
        done = session.perform(action);
    }  // the session ends, releasing its keys, before the answer
    VELMORIN_TRY_VOID(done);
    if (posted) posted(action);
    return Json(nullptr);
}

Result<Json> inject_input_event_command(const CommandCall& call, AppHandle& app) {
    static const std::function<void()> pause = [] { std::this_thread::sleep_for(kInputEventPacing); };
    if (!app.state().has<RemoteControlSessions>()) return inject_input_event(call, platform::open_input_synthesizer, pause);
    auto& sessions = app.state().get<RemoteControlSessions>();
    return inject_input_event(call, platform::open_input_synthesizer, pause,
                              [&](const RemoteInputAction& action) { sessions.posted(call.caller_label, action); });
}

Result<Json> accessibility_trusted(const CommandCall&, AppHandle&) { return Json(platform::input_synthesis_trusted()); }

Result<Json> open_accessibility_settings(const CommandCall&, AppHandle&) {
    // Here the permission is the display server's own (XTEST), with no settings page to open;
    // whatever program PATH names "open" is never started for it.
    return Json(nullptr);
}

}  // namespace velmorin
