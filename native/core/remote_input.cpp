/*
 * Turns a page's JSON into one remote input action in two stages. The readers first accept an
 * object or a six-element array, check each field's type and fill an event, stopping at the first
 * error. The event is then mapped to a move, button, scroll or key action; this second stage does
 * not fail, and an unknown kind or missing data becomes an action that does nothing. Functions at
 * the end choose the button, scale the wheel, resolve key names and word the errors.
 */
#include "core/remote_input.h"

#include <array>
#include <cmath>
#include <limits>

#include "core/utf8.h"

namespace velmorin {
namespace {

// The order is a contract: an index here is cast straight to RemoteInputField, and it is also the
// position of the field in the array form. A new field must take the same place in both.
constexpr std::array<std::string_view, 6> kFieldNames{"kind", "x", "y", "button", "key", "deltaY"};

Result<std::optional<std::int32_t>> optional_i32(const Json& value) {
    if (value.is_null()) return std::optional<std::int32_t>{};
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    // Unsigned is tested first because an unsigned number also counts as an integer, and reading a
    // huge one as int64 could turn it negative. 3000000000 exceeds 2147483647, so it falls through
    // to the range error below; 1.0 is a float and gets the type error instead.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n <= std::uint64_t(kMax)) return std::optional<std::int32_t>(std::int32_t(n));
    } else if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (n >= kMin && n <= kMax) return std::optional<std::int32_t>(std::int32_t(n));
    } else {
        return make_error(invalid_type_text(value, "i32"));
    }
    return make_error("invalid value: integer `" + value.dump() + "`, expected i32");
}

Result<std::optional<std::string>> optional_string(const Json& value) {
    if (value.is_null()) return std::optional<std::string>{};
    if (!value.is_string()) return make_error(invalid_type_text(value, "a string"));
    return std::optional<std::string>(value.get<std::string>());
}

Result<std::optional<double>> optional_f64(const Json& value) {
    if (value.is_null()) return std::optional<double>{};
    if (!value.is_number()) return make_error(invalid_type_text(value, "f64"));
    return std::optional<double>(value.get<double>());
}

// Lets fields of different types share one path: on an error the target keeps its old value and
// the error is passed on.
template <typename T>
Result<void> store(Result<T> read, T& into) {
    VELMORIN_TRY(into, std::move(read));
    return {};
}

Result<void> read_field(RemoteInputField field, const Json& value, RemoteInputEvent& event) {
    switch (field) {
    case RemoteInputField::Kind:
        // Unlike the other fields, kind may not be null: a null here is a type error, not an
        // absent value.
        if (!value.is_string()) return make_error(invalid_type_text(value, "a string"));
        event.kind = value.get<std::string>();
        return {};
    case RemoteInputField::X: return store(optional_i32(value), event.x);
    case RemoteInputField::Y: return store(optional_i32(value), event.y);
    case RemoteInputField::Button: return store(optional_string(value), event.button);
    case RemoteInputField::Key: return store(optional_string(value), event.key);
    case RemoteInputField::DeltaY: return store(optional_f64(value), event.delta_y);
    case RemoteInputField::Ignored: return {};
    }
    return {};
}

Result<RemoteInputEvent> read_array(const Json& array) {
    const std::size_t count = array.size();
    RemoteInputEvent event;
    // Elements are read in order, so an element of the wrong type is reported before a length
    // that falls short.
    for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
        // Checked before the element is read, so array[i] stays in bounds. Two elements are both
        // read, then i reaches 2 and the error names length 2; an empty array fails at once.
        if (i == count)
            return make_error("invalid length " + std::to_string(count) + ", expected " +
                              std::string(remote_input_event_expecting()) + " with 6 elements");
        VELMORIN_TRY_VOID(read_field(RemoteInputField(i), array[i], event));
    }
    // The loop has already read the first six, so a wrong type among those is reported rather than
    // the excess length.
    if (count > kFieldNames.size())
        return make_error("invalid length " + std::to_string(count) + ", expected fewer elements in array");
    return event;
}

}  // namespace

RemoteInputField remote_input_field_from_key(std::string_view key) {
    for (std::size_t i = 0; i < kFieldNames.size(); ++i)
        if (key == kFieldNames[i]) return RemoteInputField(i);
    return RemoteInputField::Ignored;
}

std::string_view remote_input_event_expecting() { return "struct RemoteInputEvent"; }

Result<RemoteInputEvent> read_remote_input_members(const std::vector<std::pair<std::string, const Json*>>& members) {
    RemoteInputEvent event;
    std::array<bool, 6> seen{};
    for (const auto& [key, value] : members) {
        const RemoteInputField field = remote_input_field_from_key(key);
        if (field == RemoteInputField::Ignored) continue;
        // Marks the field and tests its previous mark in one step. A second occurrence is refused
        // before its value is read, and unknown keys were skipped above, so those may repeat.
        if (std::exchange(seen[std::size_t(field)], true)) return make_error("duplicate field `" + key + "`");
        VELMORIN_TRY_VOID(read_field(field, *value, event));
    }
    // Kind is the only field that must be present; the others may be left out or null.
    if (!seen[std::size_t(RemoteInputField::Kind)]) return make_error("missing field `kind`");
    return event;
}

Result<RemoteInputEvent> read_remote_input_event(const Json& value) {
    if (value.is_array()) return read_array(value);
    if (!value.is_object()) return make_error(invalid_type_text(value, remote_input_event_expecting()));
    std::vector<std::pair<std::string, const Json*>> members;
    // The list borrows pointers into the given value, which outlives the call, so no member is
    // copied.
    for (const auto& [key, member] : value.items()) members.emplace_back(key, &member);
    return read_remote_input_members(members);
}

MouseButton choose_button(const std::optional<std::string>& button) {
    // An empty optional equals no string, so a missing button falls through to Left, as does any
    // unknown name.
    if (button == "right") return MouseButton::Right;
    if (button == "middle") return MouseButton::Middle;
    return MouseButton::Left;
}

std::int32_t wheel_lines(double delta_y) {
    // A quarter of the delta becomes lines: 10 gives 2.5 and so 3, -2 gives -0.5 and so -1, and 1
    // gives 0.25 and so 0.
    const double lines = std::round(delta_y * 0.25);  // halves away from zero
    // NaN and out-of-range values are dealt with before the cast, because converting such a double
    // to an integer is undefined. NaN compares false with both limits, so it needs its own test;
    // infinities are caught by the limits.
    if (std::isnan(lines)) return 0;
    if (lines >= double(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    if (lines <= double(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(lines);
}

std::optional<InputKey> key_from_value(std::string_view value) {
    static constexpr std::array<std::pair<std::string_view, NamedKey>, 19> kNamedKeys{{
        {" ", NamedKey::Space},
        {"Tab", NamedKey::Tab},
        {"Alt", NamedKey::Option},
        {"End", NamedKey::End},
        {"Meta", NamedKey::Command},
        {"Home", NamedKey::Home},
        {"Enter", NamedKey::Return},
        {"Shift", NamedKey::Shift},
        {"Escape", NamedKey::Escape},
        {"Delete", NamedKey::ForwardDelete},
        {"PageUp", NamedKey::PageUp},
        {"Control", NamedKey::Control},
        {"ArrowUp", NamedKey::UpArrow},
        {"CapsLock", NamedKey::CapsLock},
        {"PageDown", NamedKey::PageDown},
        {"Backspace", NamedKey::Backspace},
        {"ArrowDown", NamedKey::DownArrow},
        {"ArrowLeft", NamedKey::LeftArrow},
        {"ArrowRight", NamedKey::RightArrow},
    }};
    // Names match exactly, case included, and come before the single-character reading, so a space
    // becomes a named key rather than a character.
    for (const auto& [name, key] : kNamedKeys)
        if (value == name) return key;
    auto scalar = single_scalar(value);
    // U+0000 is refused along with text that yields no single scalar; the caller then produces no
    // input.
    if (!scalar || *scalar == 0) return std::nullopt;
    return *scalar;
}

RemoteInputAction remote_input_action(const RemoteInputEvent& event) {
    // A position needs both coordinates: with only x or only y, a move does nothing.
    const std::optional<MoveTo> at =
        event.x && event.y ? std::optional<MoveTo>(MoveTo{*event.x, *event.y}) : std::nullopt;
    if (event.kind == "move") {
        if (at) return *at;
    } else if (event.kind == "down" || event.kind == "up") {
        // The action is made even without a position, which is passed on empty, so a release is
        // not lost for want of coordinates.
        return PressButton{at, choose_button(event.button), event.kind == "down"};
    } else if (event.kind == "wheel") {
        // A delta too small to round to a whole line ends as no input, not as a scroll of 0.
        if (const std::int32_t lines = event.delta_y ? wheel_lines(*event.delta_y) : 0; lines != 0)
            return ScrollLines{lines};
    } else if (event.kind == "keydown" || event.kind == "keyup") {
        if (auto key = event.key ? key_from_value(*event.key) : std::nullopt)
            return PressKey{*key, event.kind == "keydown"};
    }
    return NoInput{};
}

std::string input_error_text(InputError error) {
    const auto failed = [](std::string_view reason) {
        return "simulating input failed: (" + std::string(reason) + ")";
    };
    switch (error) {
    case InputError::NotTrusted: return "the application does not have the permission to simulate input";
    case InputError::NoEventSource: return "no connection could be established: (failed creating event source)";
    case InputError::Move: return failed("failed creating event to move the mouse");
    case InputError::Button: return failed("failed creating event to enter mouse button");
    case InputError::Scroll: return failed("failed creating event to scroll");
    case InputError::KeyDown: return failed("failed creating event to press the key");
    case InputError::KeyUp: return failed("failed creating event to release the key");
    }
    // Reached only when the value is none of the listed enumerators.
    return failed("unknown error");
}

}  // namespace velmorin
