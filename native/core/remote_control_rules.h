#pragma once
// A remote control session on the controlled computer: the mouse buttons its input still holds
// down, and the two gestures that stop it wherever the keyboard focus is (Escape held, or
// Ctrl+Shift+X), found on the keyboard by their symbols whatever the layout.

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "core/remote_input.h"

namespace velmorin {

// The mouse buttons that remote input pressed and has not released. Keys need no record: each
// call releases the keys it pressed, but a button stays down across calls until its "up".
class HeldButtons {
public:
    // An action that was posted.
    void note(const RemoteInputAction& action);
    // What is held, and from now on nothing.
    std::vector<MouseButton> take();
    bool empty() const { return held_.empty(); }

private:
    std::set<MouseButton> held_;
};

enum class StopGesture { EscapeHeld, Chord };

// The shell's event to the windows when a stop gesture was made, with {"gesture": its name}.
inline constexpr std::string_view kRemoteControlStopKeysEvent = "remote-control-stop-keys";
std::string_view stop_gesture_name(StopGesture gesture);

// How long Escape stays down before the session stops.
inline constexpr std::chrono::milliseconds kEscapeHoldToStop{1000};

// Escape held down: timed from its first press until the key is seen up.
class EscapeHold {
public:
    void pressed(std::chrono::milliseconds now);
    // The key as last seen; true once it has stayed down for the whole hold.
    bool seen(bool down, std::chrono::milliseconds now);
    // When the hold is complete, while the key is down.
    std::optional<std::chrono::milliseconds> deadline() const;

private:
    std::optional<std::chrono::milliseconds> since_;
};

// One key of the keyboard map: its code and its symbols, group by group, two levels per group.
struct KeyMapRow {
    std::uint8_t code;
    std::vector<std::uint32_t> symbols;
};

// The stop gestures' keys, from the symbols of the keyboard map rather than the character a key
// types now: the key with "x" on a level of any group (so Ctrl+Shift+X works while a Cyrillic
// group is active), and the Escape keys. A map with no such key falls back on the key's place
// on a PC keyboard (the evdev codes 53 and 9).
std::vector<std::uint8_t> chord_keys(const std::vector<KeyMapRow>& map);
std::vector<std::uint8_t> escape_keys(const std::vector<KeyMapRow>& map);

// A grab names its modifiers exactly; these are the masks to grab so that Caps Lock and Num Lock
// (either may be 0 when the map has none) being on do not stop the gesture from matching.
std::vector<std::uint16_t> grab_masks(std::uint16_t base, std::uint16_t caps_lock, std::uint16_t num_lock);

}  // namespace velmorin
