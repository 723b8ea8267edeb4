// A remote control session on the controlled side: the buttons its input leaves held and their
// release when it ends, the stop keys found by their symbols on any layout, the Escape hold, and
// the sessions' grab shared between windows, with a fake grab and a recording release.

#include <gtest/gtest.h>

#include "commands/input_commands.h"
#include "commands/remote_control.h"
#include "support/null_app.h"

namespace velmorin {
namespace {

using std::chrono::milliseconds;

std::string names(const std::vector<MouseButton>& buttons) {
    std::string text;
    for (MouseButton b : buttons) text += b == MouseButton::Left ? "L" : b == MouseButton::Middle ? "M" : "R";
    return text;
}

RemoteInputAction press(MouseButton button, bool down) { return PressButton{std::nullopt, button, down}; }

TEST(HeldButtons, AButtonIsHeldFromItsPressUntilItsRelease) {
    const struct {
        const char* name;
        std::vector<RemoteInputAction> actions;
        const char* held;
    } cases[] = {
        {"nothing", {}, ""},
        {"a press", {press(MouseButton::Left, true)}, "L"},
        {"a click", {press(MouseButton::Left, true), press(MouseButton::Left, false)}, ""},
        {"two pressed, one released",
         {press(MouseButton::Left, true), press(MouseButton::Right, true), press(MouseButton::Left, false)},
         "R"},
        {"pressed twice, released once", {press(MouseButton::Middle, true), press(MouseButton::Middle, true),
                                           press(MouseButton::Middle, false)}, ""},
        {"a release of what is not held", {press(MouseButton::Right, false)}, ""},
        {"moves, wheels and keys hold nothing",
         {MoveTo{1, 2}, ScrollLines{3}, PressKey{NamedKey::Shift, true}, NoInput{}},
         ""},
    };
    for (const auto& c : cases) {
        HeldButtons held;
        for (const auto& action : c.actions) held.note(action);
        EXPECT_EQ(names(held.take()), c.held) << c.name;
        EXPECT_TRUE(held.empty()) << c.name;
    }
}

TEST(EscapeHold, StopsOnlyOnceTheKeyStayedDownForTheWholeHold) {
    EscapeHold hold;
    EXPECT_FALSE(hold.deadline());
    hold.pressed(milliseconds(100));
    hold.pressed(milliseconds(600));  // auto-repeat: the hold still runs from the first press
    EXPECT_EQ(hold.deadline(), milliseconds(1100));
    EXPECT_FALSE(hold.seen(true, milliseconds(1099)));
    EXPECT_TRUE(hold.seen(true, milliseconds(1100)));

    EscapeHold tapped;
    tapped.pressed(milliseconds(0));
    EXPECT_FALSE(tapped.seen(false, milliseconds(500)));  // let go
    EXPECT_FALSE(tapped.deadline());
    EXPECT_FALSE(tapped.seen(true, milliseconds(2000)));  // down again, but never pressed since
    tapped.pressed(milliseconds(2000));
    EXPECT_FALSE(tapped.seen(true, milliseconds(2999)));
    EXPECT_TRUE(tapped.seen(true, milliseconds(3000)));
}

TEST(StopKeys, FoundByTheirSymbolsInAnyGroupElseByTheirPlace) {
    constexpr std::uint32_t x = 0x78, X = 0x58, che = 0x6de, CHE = 0x6fe, b = 0x62, escape = 0xff1b;
    const struct {
        const char* name;
        std::vector<KeyMapRow> map;
        std::vector<std::uint8_t> chord, escape;
    } cases[] = {
        {"a US layout", {{9, {escape}}, {53, {x, X}}, {56, {b, 0x42}}}, {53}, {9}},
        {"US and Russian, either group active", {{9, {escape}}, {53, {x, X, che, CHE}}}, {53}, {9}},
        {"Russian first, US second", {{9, {escape}}, {53, {che, CHE, x, X}}}, {53}, {9}},
        {"Dvorak: x on another key", {{9, {escape}}, {53, {0x71, 0x51}}, {56, {x, X}}}, {56}, {9}},
        {"the upper case alone", {{9, {escape}}, {60, {0, X}}}, {60}, {9}},
        {"no x and no Escape anywhere", {{53, {che, CHE}}}, {53}, {9}},
        {"Escape on two keys", {{9, {escape}}, {66, {escape}}, {53, {x, X}}}, {53}, {9, 66}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chord_keys(c.map), c.chord) << c.name;
        EXPECT_EQ(escape_keys(c.map), c.escape) << c.name;
    }
}

TEST(StopKeys, GrabbedWithAndWithoutCapsLockAndNumLock) {
    constexpr std::uint16_t shift = 1, lock = 2, control = 4, mod2 = 16;
    EXPECT_EQ(grab_masks(control | shift, lock, mod2),
              (std::vector<std::uint16_t>{5, 7, 21, 23}));
    EXPECT_EQ(grab_masks(0, lock, mod2), (std::vector<std::uint16_t>{0, 2, 16, 18}));
    // A map without Num Lock: no mask is grabbed twice.
    EXPECT_EQ(grab_masks(control | shift, lock, 0), (std::vector<std::uint16_t>{5, 7}));
}

struct FakeGrab : platform::StopKeyGrab {
    explicit FakeGrab(std::vector<std::string>& log) : log_(log) { log_.push_back("grab"); }
    ~FakeGrab() override { log_.push_back("ungrab"); }
    std::vector<std::string>& log_;
};

struct Sessions {
    std::vector<std::string> log;
    bool grab_fails = false;
    std::function<void(StopGesture)> gesture;
    RemoteControlSessions sessions{
        [this](std::function<void(StopGesture)> stopped) -> Result<std::unique_ptr<platform::StopKeyGrab>> {
            if (grab_fails) return make_error("another program holds the remote control stop keys");
            gesture = std::move(stopped);
            return std::unique_ptr<platform::StopKeyGrab>(std::make_unique<FakeGrab>(log));
        },
        [this](const std::vector<MouseButton>& buttons) { log.push_back("release " + names(buttons)); }};
};

TEST(RemoteControlSessions, TheGrabLastsWhileAnyWindowIsControlledAndEachEndReleasesItsOwnButtons) {
    Sessions s;
    std::vector<StopGesture> heard;
    EXPECT_TRUE(s.sessions.start("room-lobby", [&](StopGesture g) { heard.push_back(g); }));
    EXPECT_TRUE(s.sessions.start("main", [&](StopGesture g) { heard.push_back(g); }));
    s.sessions.posted("room-lobby", press(MouseButton::Left, true));
    s.sessions.posted("main", press(MouseButton::Right, true));
    s.gesture(StopGesture::Chord);
    EXPECT_EQ(heard, std::vector<StopGesture>{StopGesture::Chord});

    s.sessions.end("room-lobby");
    EXPECT_EQ(s.log, (std::vector<std::string>{"grab", "release L"}));
    s.sessions.end("main");
    EXPECT_EQ(s.log, (std::vector<std::string>{"grab", "release L", "release R", "ungrab"}));
    // Ending again finds nothing to release or give back.
    s.sessions.end("main");
    EXPECT_EQ(s.log.size(), 4u);
}

TEST(RemoteControlSessions, ButtonsAreReleasedWithoutAGrabAndAtTheEndOfEverything) {
    Sessions s;
    s.grab_fails = true;
    EXPECT_FALSE(s.sessions.start("main", [](StopGesture) {}));
    s.sessions.posted("main", press(MouseButton::Left, true));
    s.sessions.posted("main", press(MouseButton::Middle, true));
    // Input from a window that never started a session is released too.
    s.sessions.posted("room-music", press(MouseButton::Right, true));
    s.sessions.posted("room-music", press(MouseButton::Right, false));
    s.sessions.posted("dm-abc", press(MouseButton::Right, true));
    s.sessions.end_all();
    EXPECT_EQ(s.log, (std::vector<std::string>{"release R", "release LM"}));
}

TEST(RemoteControlSessions, InjectedInputIsNotedForTheCallerOnlyOnceItWasPosted) {
    struct Synth : platform::InputSynthesizer {
        bool fail = false;
        Result<void> move_to(std::int32_t, std::int32_t) override { return {}; }
        Result<void> button(MouseButton, bool) override {
            if (fail) return make_error(input_error_text(InputError::Button));
            return {};
        }
        Result<void> scroll(std::int32_t) override { return {}; }
        Result<void> key(const InputKey&, bool) override { return {}; }
    };
    Sessions s;
    for (bool fail : {true, false}) {
        CommandCall call{"inject_input_event", Json{{"event", {{"kind", "down"}, {"button", "middle"}}}}, "room-x", nullptr};
        SynthesizerFactory open = [&]() -> Result<std::unique_ptr<platform::InputSynthesizer>> {
            auto synth = std::make_unique<Synth>();
            synth->fail = fail;
            return std::unique_ptr<platform::InputSynthesizer>(std::move(synth));
        };
        (void)inject_input_event(call, open, [] {},
                                 [&](const RemoteInputAction& action) { s.sessions.posted(call.caller_label, action); });
        s.sessions.end("room-x");
    }
    EXPECT_EQ(s.log, std::vector<std::string>{"release M"});
}

TEST(RemoteControlSessions, TheCommandReadsItsArgumentAndWithoutTheStateChangesNothing) {
    testing::NullApp app;
    auto answer = set_remote_control_active_command({"set_remote_control_active", Json::object(), "main", nullptr}, app);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(),
              "invalid args `active` for command `set_remote_control_active`: command set_remote_control_active "
              "missing required key active");
    auto unregistered = set_remote_control_active_command({"set_remote_control_active", Json{{"active", true}}, "main", nullptr}, app);
    ASSERT_TRUE(unregistered.ok());
    EXPECT_EQ(unregistered.value(), Json(false));
}

}  // namespace
}  // namespace velmorin
