// Reading a remote input event and deciding what it asks for.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/remote_input.h"

namespace velmorin {
namespace {

std::string reason(const Json& value) {
    auto read = read_remote_input_event(value);
    return read ? "(read)" : read.error();
}

TEST(RemoteInputReader, ReadsTheObjectForm) {
    auto event = read_remote_input_event(
        Json::parse(R"({"kind":"down","x":-5,"y":2147483647,"button":"right","key":"a","deltaY":-2.5,"extra":[1]})"));
    ASSERT_TRUE(event.ok()) << event.error();
    EXPECT_EQ(event.value().kind, "down");
    EXPECT_EQ(event.value().x, -5);
    EXPECT_EQ(event.value().y, 2147483647);
    EXPECT_EQ(event.value().button, "right");
    EXPECT_EQ(event.value().key, "a");
    EXPECT_EQ(event.value().delta_y, -2.5);

    auto bare = read_remote_input_event(Json::parse(R"({"kind":"scroll","x":null,"deltaY":3})"));
    ASSERT_TRUE(bare.ok()) << bare.error();
    EXPECT_EQ(bare.value().kind, "scroll");
    EXPECT_FALSE(bare.value().x || bare.value().y || bare.value().button || bare.value().key);
    EXPECT_EQ(bare.value().delta_y, 3.0);  // an integer is a number too
}

TEST(RemoteInputReader, ReadsTheArrayFormInFieldOrder) {
    auto event = read_remote_input_event(Json::parse(R"(["move", 10, 20, null, null, null])"));
    ASSERT_TRUE(event.ok()) << event.error();
    EXPECT_EQ(event.value().kind, "move");
    EXPECT_EQ(event.value().x, 10);
    EXPECT_EQ(event.value().y, 20);
    EXPECT_FALSE(event.value().delta_y);
    auto full = read_remote_input_event(Json::parse(R"(["keydown", null, null, "middle", "Enter", 1e3])"));
    ASSERT_TRUE(full.ok()) << full.error();
    EXPECT_EQ(full.value().button, "middle");
    EXPECT_EQ(full.value().key, "Enter");
    EXPECT_EQ(full.value().delta_y, 1000.0);
}

TEST(RemoteInputReader, RefusesWithTheReadersReasons) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"x":1})", "missing field `kind`"},
        {R"({})", "missing field `kind`"},
        {R"({"kind":null})", "invalid type: null, expected a string"},
        {R"({"kind":7})", "invalid type: integer `7`, expected a string"},
        {R"({"kind":"move","x":1.5})", "invalid type: floating point `1.5`, expected i32"},
        {R"({"kind":"move","x":10.0})", "invalid type: floating point `10.0`, expected i32"},
        {R"({"kind":"move","x":"10"})", "invalid type: string \"10\", expected i32"},
        {R"({"kind":"move","y":2147483648})", "invalid value: integer `2147483648`, expected i32"},
        {R"({"kind":"move","y":-2147483649})", "invalid value: integer `-2147483649`, expected i32"},
        {R"({"kind":"move","x":18446744073709551615})", "invalid value: integer `18446744073709551615`, expected i32"},
        {R"({"kind":"down","button":1})", "invalid type: integer `1`, expected a string"},
        {R"({"kind":"keydown","key":true})", "invalid type: boolean `true`, expected a string"},
        {R"({"kind":"wheel","deltaY":"2"})", "invalid type: string \"2\", expected f64"},
        {R"(["move", 10, 20])", "invalid length 3, expected struct RemoteInputEvent with 6 elements"},
        {R"([])", "invalid length 0, expected struct RemoteInputEvent with 6 elements"},
        {R"(["move", 10, 20, null, null, null, null])", "invalid length 7, expected fewer elements in array"},
        {R"(["move", 1.5, 20])", "invalid type: floating point `1.5`, expected i32"},
        {R"([null, 1, 2, null, null, null])", "invalid type: null, expected a string"},
        {R"("move")", "invalid type: string \"move\", expected struct RemoteInputEvent"},
        {R"(null)", "invalid type: null, expected struct RemoteInputEvent"},
        {R"(12)", "invalid type: integer `12`, expected struct RemoteInputEvent"},
    };
    for (const auto& [json, expected] : cases) EXPECT_EQ(reason(Json::parse(json)), expected) << json;
}

TEST(RemoteInputReader, AKeyGivenTwiceIsRefused) {
    const Json move("move"), one(1), none(nullptr);
    using Members = std::vector<std::pair<std::string, const Json*>>;
    EXPECT_EQ(read_remote_input_members(Members{{"kind", &move}, {"kind", &move}}).error(), "duplicate field `kind`");
    EXPECT_EQ(read_remote_input_members(Members{{"kind", &move}, {"x", &none}, {"x", &one}}).error(),
              "duplicate field `x`");
    EXPECT_EQ(read_remote_input_members(Members{{"deltaY", &one}, {"deltaY", &one}}).error(),
              "duplicate field `deltaY`");
    // Keys that are not fields may repeat.
    EXPECT_TRUE(read_remote_input_members(Members{{"kind", &move}, {"z", &one}, {"z", &one}}).ok());
}

TEST(RemoteInputReader, FieldsAreMatchedExactly) {
    EXPECT_EQ(remote_input_field_from_key("kind"), RemoteInputField::Kind);
    EXPECT_EQ(remote_input_field_from_key("deltaY"), RemoteInputField::DeltaY);
    for (const char* key : {"Kind", "deltay", "delta_y", "X", "", "keys", "butto"})
        EXPECT_EQ(remote_input_field_from_key(key), RemoteInputField::Ignored) << key;
    EXPECT_EQ(reason(Json::parse(R"({"Kind":"move"})")), "missing field `kind`");
}

TEST(RemoteInputRules, ButtonChoice) {
    EXPECT_EQ(choose_button("right"), MouseButton::Right);
    EXPECT_EQ(choose_button("middle"), MouseButton::Middle);
    for (std::optional<std::string> b : {std::optional<std::string>("left"), std::optional<std::string>("Right"),
                                         std::optional<std::string>(""), std::optional<std::string>("auxiliary"),
                                         std::optional<std::string>()})
        EXPECT_EQ(choose_button(b), MouseButton::Left) << b.value_or("(none)");
}

TEST(RemoteInputRules, WheelLinesAreAQuarterRoundedHalfAwayFromZero) {
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    const std::pair<double, std::int32_t> cases[] = {
        {0, 0},       {1.9, 0},    {-1.9, 0},     {1.96, 0},     {2, 1},
        {-2, -1},     {6, 2},      {-6, -2},      {100, 25},     {-100, -25},
        {1.99, 0},    {10, 3},     {1e12, kMax},  {-1e12, kMin}, {std::numeric_limits<double>::infinity(), kMax},
        {-std::numeric_limits<double>::infinity(), kMin},        {std::nan(""), 0},
    };
    for (const auto& [delta, lines] : cases) EXPECT_EQ(wheel_lines(delta), lines) << delta;
}

TEST(RemoteInputRules, KeyValues) {
    const std::pair<const char*, NamedKey> named[] = {
        {" ", NamedKey::Space},          {"Tab", NamedKey::Tab},
        {"Alt", NamedKey::Option},       {"End", NamedKey::End},
        {"Meta", NamedKey::Command},     {"Home", NamedKey::Home},
        {"Enter", NamedKey::Return},     {"Shift", NamedKey::Shift},
        {"Escape", NamedKey::Escape},    {"Delete", NamedKey::ForwardDelete},
        {"PageUp", NamedKey::PageUp},    {"Control", NamedKey::Control},
        {"ArrowUp", NamedKey::UpArrow},  {"CapsLock", NamedKey::CapsLock},
        {"PageDown", NamedKey::PageDown}, {"Backspace", NamedKey::Backspace},
        {"ArrowDown", NamedKey::DownArrow}, {"ArrowLeft", NamedKey::LeftArrow},
        {"ArrowRight", NamedKey::RightArrow},
    };
    for (const auto& [value, key] : named) EXPECT_EQ(key_from_value(value), InputKey(key)) << value;

    const std::pair<const char*, char32_t> characters[] = {
        {"a", U'a'}, {"A", U'A'}, {"\xc3\xa9", U'é'}, {"\xe2\x82\xac", U'€'}, {"\xf0\x9f\x98\x80", U'\U0001F600'},
        {"\t", U'\t'},
    };
    for (const auto& [value, c] : characters) EXPECT_EQ(key_from_value(value), InputKey(c)) << value;

    for (const char* value : {"", "enter", "F1", "F5", "Insert", "Dead", "ab", "  ", "e\xcc\x81"})
        EXPECT_FALSE(key_from_value(value)) << value;
    EXPECT_FALSE(key_from_value(std::string_view("\0", 1)));
}

TEST(RemoteInputRules, TheKindDecidesTheAction) {
    const struct {
        const char* event;
        RemoteInputAction action;
    } cases[] = {
        {R"({"kind":"move","x":10,"y":20})", MoveTo{10, 20}},
        {R"({"kind":"move","x":10})", NoInput{}},
        {R"({"kind":"move","x":-3000,"y":99999,"button":"right"})", MoveTo{-3000, 99999}},
        {R"({"kind":"down"})", PressButton{std::nullopt, MouseButton::Left, true}},
        {R"({"kind":"down","x":5,"button":"Right"})", PressButton{std::nullopt, MouseButton::Left, true}},
        {R"({"kind":"up","x":5,"y":6,"button":"middle"})", PressButton{MoveTo{5, 6}, MouseButton::Middle, false}},
        {R"({"kind":"wheel","deltaY":100,"x":1,"y":1})", ScrollLines{25}},
        {R"({"kind":"wheel","deltaY":-2})", ScrollLines{-1}},
        {R"({"kind":"wheel","deltaY":1.9})", NoInput{}},
        {R"({"kind":"wheel"})", NoInput{}},
        {R"({"kind":"keydown","key":"a"})", PressKey{U'a', true}},
        {R"({"kind":"keyup","key":"Enter"})", PressKey{NamedKey::Return, false}},
        {R"({"kind":"keydown","key":" "})", PressKey{NamedKey::Space, true}},
        {R"({"kind":"keydown","key":"enter"})", NoInput{}},
        {R"({"kind":"keydown"})", NoInput{}},
        {R"({"kind":"keydown","key":""})", NoInput{}},
        {R"({"kind":"scroll","deltaY":100})", NoInput{}},
        {R"({"kind":"Move","x":1,"y":2})", NoInput{}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(remote_input_action(read_remote_input_event(Json::parse(c.event)).value()) == c.action) << c.event;
}

TEST(RemoteInputRules, ErrorTexts) {
    const std::pair<InputError, const char*> cases[] = {
        {InputError::NotTrusted, "the application does not have the permission to simulate input"},
        {InputError::NoEventSource, "no connection could be established: (failed creating event source)"},
        {InputError::Move, "simulating input failed: (failed creating event to move the mouse)"},
        {InputError::Button, "simulating input failed: (failed creating event to enter mouse button)"},
        {InputError::Scroll, "simulating input failed: (failed creating event to scroll)"},
        {InputError::KeyDown, "simulating input failed: (failed creating event to press the key)"},
        {InputError::KeyUp, "simulating input failed: (failed creating event to release the key)"},
    };
    for (const auto& [error, text] : cases) EXPECT_EQ(input_error_text(error), text);
}

}  // namespace
}  // namespace velmorin
