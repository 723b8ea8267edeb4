#pragma once
// One mouse or keyboard action of a remote controller: how it is read from JSON and what it
// asks of the input synthesizer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/args.h"
#include "core/result.h"

namespace velmorin {

struct RemoteInputEvent {
    std::string kind;
    std::optional<std::int32_t> x;
    std::optional<std::int32_t> y;
    std::optional<std::string> button;
    std::optional<std::string> key;
    std::optional<double> delta_y;
};

// The event's fields in their array order; any other object key is ignored.
enum class RemoteInputField { Kind, X, Y, Button, Key, DeltaY, Ignored };
RemoteInputField remote_input_field_from_key(std::string_view key);

// What the reader's type errors name as the expected shape.
std::string_view remote_input_event_expecting();

// Reads an event from the value of the `event` argument: an object, or an array of exactly six
// elements in field order. The error is the reason alone, e.g. "missing field `kind`".
Result<RemoteInputEvent> read_remote_input_event(const Json& value);

// The object form from its members in document order, repeated keys kept, so a key given twice
// is refused ("duplicate field `x`").
Result<RemoteInputEvent> read_remote_input_members(const std::vector<std::pair<std::string, const Json*>>& members);

enum class MouseButton { Left, Middle, Right };

enum class NamedKey {
    Space,
    Tab,
    Option,
    End,
    Command,
    Home,
    Return,
    Shift,
    Escape,
    ForwardDelete,
    PageUp,
    Control,
    UpArrow,
    CapsLock,
    PageDown,
    Backspace,
    DownArrow,
    LeftArrow,
    RightArrow,
};

// A named key, or the key that types one character.
using InputKey = std::variant<NamedKey, char32_t>;

// "right" and "middle" choose those buttons; anything else, or nothing, the left one.
MouseButton choose_button(const std::optional<std::string>& button);

// Wheel lines for a browser delta: delta × 0.25 rounded half away from zero, saturated to the
// 32-bit range; NaN gives 0. Positive scrolls down.
std::int32_t wheel_lines(double delta_y);

// The key for a `key` value: a name of the key table, or a single character other than NUL.
std::optional<InputKey> key_from_value(std::string_view value);

struct MoveTo {
    std::int32_t x;
    std::int32_t y;
    bool operator==(const MoveTo&) const = default;
};
struct PressButton {
    std::optional<MoveTo> move_first;
    MouseButton button;
    bool press;  // false releases
    bool operator==(const PressButton&) const = default;
};
struct ScrollLines {
    std::int32_t lines;
    bool operator==(const ScrollLines&) const = default;
};
struct PressKey {
    InputKey key;
    bool press;  // false releases
    bool operator==(const PressKey&) const = default;
};
using NoInput = std::monostate;
using RemoteInputAction = std::variant<NoInput, MoveTo, PressButton, ScrollLines, PressKey>;

// What an event asks for, by its kind; fields a kind does not use are ignored.
RemoteInputAction remote_input_action(const RemoteInputEvent& event);

// A failure of the input synthesizer.
enum class InputError {
    NotTrusted,
    NoEventSource,
    Move,
    Button,
    Scroll,
    KeyDown,
    KeyUp,
};
std::string input_error_text(InputError error);

}  // namespace velmorin
