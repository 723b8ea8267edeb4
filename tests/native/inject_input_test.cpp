// inject_input_event with a synthesizer that records what it is asked to post, and a pause that
// records itself, so the dispatch and the pacing show as one line of text per step.

#include <gtest/gtest.h>

#include "commands/input_commands.h"

namespace velmorin {
namespace {

// Gives a key a text that shows which alternative of the variant it holds: the character a becomes
// "char97", while a named key becomes "named" and its enumerator's number. The tests build their
// expected texts in the same way, so renumbering the enumerators does not break them.
std::string key_text(const InputKey& key) {
    if (const auto* named = std::get_if<NamedKey>(&key)) return "named" + std::to_string(int(*named));
    return "char" + std::to_string(std::uint32_t(std::get<char32_t>(key)));
}

// The state shared by the test, the synthesizer, the factory and the pause. They all write to one
// log, which is what makes the order between them visible. The synthesizer holds a reference to
// it, so the Script has to outlive the call.
struct Script {
    std::vector<std::string> log;
    std::optional<std::string> fail_on;  // the first step whose name starts with this fails
    // Counts the attempts to open, failed ones included.
    int opened = 0;
    // When set, the factory answers this error and makes no synthesizer, so no "closed" can appear
    // in the log.
    std::optional<std::string> open_error;
};

class RecordingSynthesizer : public platform::InputSynthesizer {
public:
    explicit RecordingSynthesizer(Script& script) : script_(script) {}
    // The entry shows when the synthesizer is destroyed, and so proves that a call gives it up on
    // failure as well as on success.
    ~RecordingSynthesizer() override { script_.log.push_back("closed"); }

    Result<void> move_to(std::int32_t x, std::int32_t y) override {
        return step("move " + std::to_string(x) + "," + std::to_string(y), InputError::Move);
    }
    // Pressing and releasing share one error, unlike keys, where the direction picks the error.
    Result<void> button(MouseButton button, bool press) override {
        const char* name = button == MouseButton::Left ? "left" : button == MouseButton::Middle ? "middle" : "right";
        return step(std::string(press ? "press " : "release ") + name, InputError::Button);
    }
    Result<void> scroll(std::int32_t lines) override { return step("scroll " + std::to_string(lines), InputError::Scroll); }
    Result<void> key(const InputKey& key, bool press) override {
        return step(std::string(press ? "keydown " : "keyup ") + key_text(key), press ? InputError::KeyDown : InputError::KeyUp);
    }

private:
    // The one place where a step is logged and may fail. The failed attempt is logged as well, so
    // a test sees exactly where the dispatch stopped.
    Result<void> step(std::string what, InputError error) {
        // The match is by prefix: "release" covers whichever button is named after it. The setting
        // is not cleared after a match, so a later step with the same prefix would fail too.
        const bool fails = script_.fail_on && what.starts_with(*script_.fail_on);
        script_.log.push_back(fails ? what + " failed" : what);
        if (fails) return make_error(input_error_text(error));
        return {};
    }
    Script& script_;
};

// Runs one command with the recording parts in place of real input. Both callbacks capture the
// script by reference and are meant for use during this call.
Result<Json> inject(Script& script, CommandArgs args) {
    CommandCall call{"inject_input_event", std::move(args), "main", nullptr};
    SynthesizerFactory open = [&]() -> Result<std::unique_ptr<platform::InputSynthesizer>> {
        // Counted before the error check, so a failed open shows as 1 too.
        ++script.opened;
        if (script.open_error) return make_error(*script.open_error);
        // Ownership goes to the command through the base type, so the "closed" entry comes from
        // the command letting go of it.
        return std::unique_ptr<platform::InputSynthesizer>(std::make_unique<RecordingSynthesizer>(script));
    };
    // Logs instead of sleeping, so the tests check the pacing without waiting for it.
    std::function<void()> pause = [&] { script.log.push_back("pause"); };
    return inject_input_event(call, open, pause);
}

using Log = std::vector<std::string>;

// Unknown kinds, unknown keys and missing coordinates are no errors: the call answers null and
// posts nothing. A button name that is not matched exactly, such as "Right", counts as left. The
// wheel scrolls by a quarter of deltaY, so 100 gives 25; -2 still gives -1, while 1.9 gives no
// scroll at all.
TEST(InjectInputEvent, EachKindPostsItsEventsWithAPauseAfterEach) {
    const std::string a = "char" + std::to_string(int('a'));
    const std::string e_acute = "char" + std::to_string(0xe9);
    const std::string space = "named" + std::to_string(int(NamedKey::Space));
    const std::string enter = "named" + std::to_string(int(NamedKey::Return));
    const struct {
        // Either an object or an array of all six fields in order, with null for the absent ones.
        const char* event;
        Log log;
    } cases[] = {
        {R"({"kind":"move","x":10,"y":20})", {"move 10,20", "pause", "closed"}},
        {R"(["move",10,20,null,null,null])", {"move 10,20", "pause", "closed"}},
        {R"({"kind":"move","x":10})", {"closed"}},
        {R"({"kind":"down"})", {"press left", "pause", "closed"}},
        {R"({"kind":"down","button":"Right"})", {"press left", "pause", "closed"}},
        {R"({"kind":"down","x":1,"y":2,"button":"right"})", {"move 1,2", "pause", "press right", "pause", "closed"}},
        {R"({"kind":"up","x":3,"y":4,"button":"middle"})", {"move 3,4", "pause", "release middle", "pause", "closed"}},
        {R"({"kind":"wheel","deltaY":100,"x":5,"y":5})", {"scroll 25", "pause", "closed"}},
        {R"({"kind":"wheel","deltaY":-2})", {"scroll -1", "pause", "closed"}},
        {R"({"kind":"wheel","deltaY":1.9})", {"closed"}},
        {R"({"kind":"wheel"})", {"closed"}},
        // A key pressed in a call is released before the call answers.
        {R"({"kind":"keydown","key":"a"})", {"keydown " + a, "pause", "keyup " + a, "pause", "closed"}},
        {R"({"kind":"keydown","key":"\u00e9"})", {"keydown " + e_acute, "pause", "keyup " + e_acute, "pause", "closed"}},
        {R"({"kind":"keydown","key":" "})", {"keydown " + space, "pause", "keyup " + space, "pause", "closed"}},
        {R"({"kind":"keyup","key":"Enter"})", {"keyup " + enter, "pause", "closed"}},
        {R"({"kind":"keydown","key":"enter"})", {"closed"}},
        {R"({"kind":"keydown","key":"F5"})", {"closed"}},
        {R"({"kind":"scroll","deltaY":100})", {"closed"}},
    };
    for (const auto& c : cases) {
        // A new script per row, so the log and the count start empty.
        Script script;
        auto answer = inject(script, Json{{"event", Json::parse(c.event)}});
        ASSERT_TRUE(answer.ok()) << c.event << ": " << answer.error();
        EXPECT_EQ(answer.value(), Json(nullptr)) << c.event;
        // The synthesizer's end is already in the log, since it is destroyed before inject
        // returns.
        EXPECT_EQ(script.log, c.log) << c.event;
        EXPECT_EQ(script.opened, 1) << c.event;  // every call opens its own, whatever the kind
    }
}

// A failed step gets no pause and ends the dispatch: when the move fails, the button is not
// pressed. A key whose press failed is not released either, as it was never down. The synthesizer
// is closed in all rows.
TEST(InjectInputEvent, AFailedStepAnswersItsTextAndStillEndsTheCall) {
    const std::string a = "char" + std::to_string(int('a'));
    const struct {
        const char* event;
        const char* fail_on;
        Log log;
        // Null where the call is expected to succeed in spite of the failed step.
        const char* text;
    } cases[] = {
        {R"({"kind":"down","x":1,"y":2})", "move", {"move 1,2 failed", "closed"},
         "simulating input failed: (failed creating event to move the mouse)"},
        {R"({"kind":"up","x":1,"y":2})", "release", {"move 1,2", "pause", "release left failed", "closed"},
         "simulating input failed: (failed creating event to enter mouse button)"},
        {R"({"kind":"wheel","deltaY":8})", "scroll", {"scroll 2 failed", "closed"},
         "simulating input failed: (failed creating event to scroll)"},
        {R"({"kind":"keydown","key":"a"})", "keydown", {"keydown " + a + " failed", "closed"},
         "simulating input failed: (failed creating event to press the key)"},
        // A failure while releasing at the end is ignored.
        {R"({"kind":"keydown","key":"a"})", "keyup", {"keydown " + a, "pause", "keyup " + a + " failed", "closed"},
         nullptr},
    };
    for (const auto& c : cases) {
        Script script;
        script.fail_on = c.fail_on;
        auto answer = inject(script, Json{{"event", Json::parse(c.event)}});
        EXPECT_EQ(script.log, c.log) << c.event;
        if (c.text)
            EXPECT_EQ(answer.ok() ? "(ok)" : answer.error(), c.text) << c.event;
        else
            EXPECT_TRUE(answer.ok()) << c.event;
    }
}

TEST(InjectInputEvent, ASynthesizerThatCannotOpenAnswersItsText) {
    Script script;
    script.open_error = input_error_text(InputError::NotTrusted);
    // This kind would post nothing, yet the call still fails, because the synthesizer is opened
    // before the kind matters.
    auto answer = inject(script, Json{{"event", {{"kind", "scroll"}}}});
    EXPECT_EQ(answer.error(), "the application does not have the permission to simulate input");
    EXPECT_EQ(script.opened, 1);
    // Not even "closed", since no synthesizer came into being.
    EXPECT_TRUE(script.log.empty());
}

// The arguments are decoded before the factory is called, so a malformed call reports its own
// mistake even on a machine that could not simulate input. The rows cover a missing event, a
// missing field, a short array, a wrong JSON type and a bytes payload.
TEST(InjectInputEvent, ArgumentErrorsComeBeforeAnySynthesizer) {
    const std::pair<CommandArgs, const char*> cases[] = {
        {Json::object(),
         "invalid args `event` for command `inject_input_event`: command inject_input_event missing required key event"},
        {Json{{"event", {{"x", 1}}}}, "invalid args `event` for command `inject_input_event`: missing field `kind`"},
        {Json{{"event", Json::parse(R"(["move",10,20])")}},
         "invalid args `event` for command `inject_input_event`: invalid length 3, expected struct RemoteInputEvent "
         "with 6 elements"},
        {Json{{"event", "move"}},
         "invalid args `event` for command `inject_input_event`: invalid type: string \"move\", expected struct "
         "RemoteInputEvent"},
        {Bytes{1, 2},
         "invalid args `event` for command `inject_input_event`: command inject_input_event expected a value for key "
         "event but the call carried a bytes payload"},
    };
    for (const auto& [args, text] : cases) {
        Script script;
        auto answer = inject(script, args);
        // The "(ok)" stands in for the error text when a call wrongly succeeds, so the mismatch is
        // printed instead of an error being read from a success.
        EXPECT_EQ(answer.ok() ? "(ok)" : answer.error(), text);
        EXPECT_EQ(script.opened, 0) << text;
    }
}

}  // namespace
}  // namespace velmorin
