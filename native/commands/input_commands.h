#pragma once
// Remote control of this computer: inject_input_event, and the two commands about the permission
// it needs, accessibility_trusted and open_accessibility_settings.

#include <chrono>
#include <functional>
#include <memory>

#include "commands/app_handle.h"
#include "commands/command_call.h"
#include "platform/input_synthesizer.h"

namespace velmorin {

// The wait after every event posted, so the system takes remote input at a human pace.
inline constexpr std::chrono::milliseconds kInputEventPacing{20};

using SynthesizerFactory = std::function<Result<std::unique_ptr<platform::InputSynthesizer>>()>;

// Reads "event", opens a synthesizer for this call alone, acts on the event, and releases the key
// it pressed before answering. `pause` runs after every event posted; `posted`, when given, hears
// the action once it is posted (a button it leaves down is released when the session ends).
Result<Json> inject_input_event(const CommandCall& call, const SynthesizerFactory& open_synthesizer,
                                const std::function<void()>& pause,
                                const std::function<void(const RemoteInputAction&)>& posted = {});

Result<Json> inject_input_event_command(const CommandCall& call, AppHandle& app);
Result<Json> accessibility_trusted(const CommandCall& call, AppHandle& app);
// Nothing to open on this platform: answers null and starts nothing.
Result<Json> open_accessibility_settings(const CommandCall& call, AppHandle& app);

}  // namespace velmorin
