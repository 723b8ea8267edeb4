#pragma once
// Synthetic mouse and keyboard input on this computer's display.

#include <chrono>
#include <cstdint>
#include <memory>

#include "core/remote_input.h"
#include "core/result.h"

namespace velmorin::platform {

// Posts input events; each operation answers success or the text of its InputError.
class InputSynthesizer {
public:
    virtual ~InputSynthesizer() = default;

    // Moves the pointer to global screen coordinates.
    virtual Result<void> move_to(std::int32_t x, std::int32_t y) = 0;
    // Presses or releases a button where the pointer is.
    virtual Result<void> button(MouseButton button, bool press) = 0;
    // Scrolls vertically; a positive number scrolls down.
    virtual Result<void> scroll(std::int32_t lines) = 0;
    // Presses or releases a named key, or the key that types a character.
    virtual Result<void> key(const InputKey& key, bool press) = 0;
};

// Opens a synthesizer when this process may synthesise input; otherwise fails with the text of
// InputError::NotTrusted, or of InputError::NoEventSource when there is nothing to post to.
Result<std::unique_ptr<InputSynthesizer>> open_input_synthesizer();

// How long remote input must be quiet before the keys bound for it are given back.
inline constexpr std::chrono::seconds kSpareKeysIdle{5};

// Gives back at once every key that remote input bound to a character (the keyboard map is the
// user's, not the app's): called at exit.
void give_back_spare_keys();

// Whether this process may synthesise input. Asks nobody and shows nothing.
bool input_synthesis_trusted();

}  // namespace velmorin::platform
