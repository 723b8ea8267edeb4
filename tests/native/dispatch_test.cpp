// The dispatcher's rules, row by row, through handle_invoke: a name is matched whole, inputs are
// read in order, and the first input that cannot be read answers its error with nothing run.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "commands/handle_invoke.h"
#include "commands/session_lock.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace velmorin {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

// An app with just enough behind it for the dispatcher. It does not override services(), so
// commands get whatever AppHandle itself provides there.
class FakeApp : public AppHandle {
public:
    // The login lock commands find their SessionLock in the managed state. Each app gets its own,
    // so a lock held in one row is not carried in the state of the next.
    FakeApp() { managed.put(std::make_shared<SessionLock>()); }
    void show_main_window() override {}
    // No test here reaches the quit command, since "Quit_App" does not match. A row that did would
    // end the whole test program.
    [[noreturn]] void exit_process(int) override { std::abort(); }
    // Queued, not run: check() runs the tasks after the call has returned, while the test of what
    // runs as a task only counts them.
    void spawn_task(std::function<void()> work) override { tasks.push_back(std::move(work)); }
    ManagedState& state() override { return managed; }

    ManagedState managed;
    std::vector<std::function<void()>> tasks;
};

// One call and its expected outcome. The defaults describe an unanswered call; for an answered
// one, ok decides whether value or error is compared and the other is ignored.
struct Row {
    const char* name;
    CommandArgs args;
    // Whether the name is a command of this build; when it is not, the call is left unanswered.
    bool handled;
    // The answer: a value, or the whole error text.
    bool ok = false;
    Json value = nullptr;
    const char* error = "";
};

// These three fill Row by position, so a change in the order of its fields must be made here too.
// The name and the error are kept as bare pointers, which string literals satisfy.
Row no_command(const char* name, CommandArgs args) { return {name, std::move(args), false}; }
Row answers(const char* name, CommandArgs args, Json value) { return {name, std::move(args), true, true, std::move(value)}; }
Row fails(const char* name, CommandArgs args, const char* error) { return {name, std::move(args), true, false, nullptr, error}; }

// Runs each row on a fresh app and checks that it is answered exactly as the row says.
void check(const std::vector<Row>& rows) {
    for (const auto& row : rows) {
        // Names the row in each failure message. A bytes payload has no JSON to print, so a marker
        // stands in for it.
        SCOPED_TRACE(std::string(row.name) + " " +
                     (std::holds_alternative<Bytes>(row.args) ? "<bytes>" : std::get<Json>(row.args).dump()));
        FakeApp app;
        int answered = 0;
        std::optional<Result<Json>> answer;
        // The callback refers to locals of this round, which works because the queued tasks are
        // run before the round ends.
        CommandCall call{row.name, row.args, "main", [&](Result<Json> r) {
                             ++answered;
                             answer.emplace(std::move(r));
                         }};
        // A failed ASSERT leaves check() at once, so the rows after it are not run, whereas a
        // failed EXPECT lets them go on.
        ASSERT_EQ(handle_invoke(std::move(call), app), row.handled);
        // Commands that run as tasks answer only here. Running them before the comparison lets a
        // row describe both sorts of command in the same way.
        for (auto& task : app.tasks) task();
        if (!row.handled) {
            EXPECT_EQ(answered, 0);
            continue;
        }
        ASSERT_EQ(answered, 1);
        // On a mismatch the actual value or error is printed, since reading the wrong side of the
        // result would not explain it.
        ASSERT_EQ(answer->ok(), row.ok) << (answer->ok() ? answer->value().dump() : answer->error());
        if (row.ok) EXPECT_EQ(answer->value(), row.value);
        else EXPECT_EQ(answer->error(), row.error);
    }
}

class Dispatch : public ::testing::Test {
protected:
    // Must stay declared before data_home, which is built from it. Members are destroyed in
    // reverse order, so the variable's guard goes before the folder's.
    TempDir scratch;
    // Names a folder that the fixture does not create, so a test can show that nothing was stored
    // by checking that "data" still does not exist.
    ScopedEnv data_home{"XDG_DATA_HOME", scratch / "data"};
};

TEST_F(Dispatch, NamesAreMatchedWholeAndCaseSensitivelyBeforeAnythingElse) {
    check({
        no_command("Quit_App", Json::object()),
        no_command("quit_app2", Json::object()),
        no_command("Acquire_login_lock", Json{{"username", "ada"}}),
        no_command("acquire_login_lock ", Json{{"username", "ada"}}),
        no_command("acquire_login_loc", Json{{"username", "ada"}}),
        // Malformed arguments do not turn an unknown name into an argument error.
        no_command("no_such_command", Bytes{0xFF, 0x00}),
        no_command("no_such_command", Json::array({1, 2})),
        no_command("no_such_command", Json("{not json")),
        no_command("", Json::object()),
    });
    EXPECT_EQ(command_not_found_text("Quit_App"), "Command Quit_App not found");
}

// Releasing the login lock answers null here although no row has acquired it.
TEST_F(Dispatch, CommandsWithoutArgumentsAcceptAnyArguments) {
    check({
        answers("os_perf_tier", Bytes{1, 2, 3}, "modern"),
        answers("os_perf_tier", Json(nullptr), "modern"),
        answers("os_perf_tier", Json{{"username", 1}}, "modern"),
        answers("release_login_lock", Bytes{}, nullptr),
        answers("release_login_lock", Json("text"), nullptr),
        answers("show_main_window", Json::array(), nullptr),
    });
}

TEST_F(Dispatch, AStringArgumentTakesOnlyAJsonString) {
    // An empty object, a key in other letter case and an array all give this text: an array has no
    // named keys, so the key counts as missing. A bytes payload gets a text of its own.
    const char* missing =
        "invalid args `username` for command `acquire_login_lock`: command acquire_login_lock missing required key "
        "username";
    check({
        fails("acquire_login_lock", Json{{"username", nullptr}},
              "invalid args `username` for command `acquire_login_lock`: invalid type: null, expected a string"),
        fails("acquire_login_lock", Json{{"username", 42}},
              "invalid args `username` for command `acquire_login_lock`: invalid type: integer `42`, expected a string"),
        fails("acquire_login_lock", Json{{"username", true}},
              "invalid args `username` for command `acquire_login_lock`: invalid type: boolean `true`, expected a "
              "string"),
        fails("acquire_login_lock", Json{{"username", Json::array({"ada"})}},
              "invalid args `username` for command `acquire_login_lock`: invalid type: sequence, expected a string"),
        fails("acquire_login_lock", Json::object(), missing),
        fails("acquire_login_lock", Json{{"Username", "ada"}}, missing),
        fails("acquire_login_lock", Json::array({"ada"}), missing),
        fails("acquire_login_lock", Bytes{'a', 'd', 'a'},
              "invalid args `username` for command `acquire_login_lock`: command acquire_login_lock expected a value "
              "for key username but the call carried a bytes payload"),
        fails("get_saved_password", Json{{"username", 7.5}},
              "invalid args `username` for command `get_saved_password`: invalid type: floating point `7.5`, expected "
              "a string"),
        fails("delete_saved_password", Json{{"password", "pw"}},
              "invalid args `username` for command `delete_saved_password`: command delete_saved_password missing "
              "required key username"),
    });
    // None of them got as far as the lock folder.
    EXPECT_FALSE(std::filesystem::exists(scratch / "data"));
}

TEST_F(Dispatch, InputsAreReadInOrderAndTheFirstFailingOneAnswers) {
    // With username 1 and password 2 both are of the wrong type, yet only the username is
    // reported. The password gets its turn once the username is a string.
    check({
        fails("save_saved_password", Json::object(),
              "invalid args `username` for command `save_saved_password`: command save_saved_password missing "
              "required key username"),
        fails("save_saved_password", Json{{"password", "pw"}},
              "invalid args `username` for command `save_saved_password`: command save_saved_password missing "
              "required key username"),
        fails("save_saved_password", Json{{"username", 1}, {"password", 2}},
              "invalid args `username` for command `save_saved_password`: invalid type: integer `1`, expected a "
              "string"),
        fails("save_saved_password", Json{{"username", "ada"}},
              "invalid args `password` for command `save_saved_password`: command save_saved_password missing "
              "required key password"),
        fails("save_saved_password", Json{{"username", "ada"}, {"password", nullptr}},
              "invalid args `password` for command `save_saved_password`: invalid type: null, expected a string"),
        fails("save_saved_password", Bytes{},
              "invalid args `username` for command `save_saved_password`: command save_saved_password expected a "
              "value for key username but the call carried a bytes payload"),
    });
}

TEST_F(Dispatch, CommandErrorsComeAfterTheArgumentsAreRead) {
    // Here the arguments have the right type and it is the command that refuses the value. "..."
    // is refused as a lock name just as the empty text is, and a key the command does not read is
    // no error.
    check({
        fails("acquire_login_lock", Json{{"username", ""}}, "Invalid username"),
        fails("acquire_login_lock", Json{{"username", "..."}}, "Invalid username"),
        fails("get_saved_password", Json{{"username", ""}}, "Invalid keychain entry: the user name is empty"),
        fails("save_saved_password", Json{{"username", ""}, {"password", "pw"}},
              "Invalid keychain entry: the user name is empty"),
        fails("delete_saved_password", Json{{"username", ""}, {"password", "extra keys are ignored"}},
              "Invalid keychain entry: the user name is empty"),
    });
    // The name is refused before the lock folder is created.
    EXPECT_FALSE(std::filesystem::exists(scratch / "data"));
}

TEST_F(Dispatch, WhatWaitsOnTheNetworkOrTheKeychainRunsAsATaskAndTheQuitQuestionDoesNot) {
    // A task leaves the main thread free while it waits; the quit question holds no thread at
    // all, so it is asked however many tasks are stalled.
    const std::pair<const char*, bool> commands[] = {
        {"get_saved_password", true},        {"save_saved_password", true},
        {"delete_saved_password", true},     {"save_image_to_downloads", true},
        {"download_and_install_update", true}, {"confirm_quit", false},
        {"acquire_login_lock", false},       {"inject_input_event", false},
    };
    for (const auto& [name, task] : commands) {
        FakeApp app;
        bool answered = false;
        // The empty object lacks the username that get_saved_password needs, yet the call still
        // queues a task and gives no answer: for such commands even an argument error comes from
        // the task. The tasks are never run here, so neither keychain nor network is reached.
        ASSERT_TRUE(handle_invoke(CommandCall{name, Json::object(), "main", [&](Result<Json>) { answered = true; }}, app));
        EXPECT_EQ(app.tasks.size(), task ? 1u : 0u) << name;
        // A command that is no task has answered by the time the call returns, if only with an
        // error about its arguments. That holds for confirm_quit on this app too.
        EXPECT_EQ(answered, !task) << name;
    }
}

// One app serves all the calls, unlike in check(), so the lock taken by one call is still there
// for the next.
TEST_F(Dispatch, LoginLocksThroughTheDispatcher) {
    FakeApp app;
    // Folds value and error into one JSON value, so an unexpected error shows up as its text in
    // the comparison.
    auto invoke = [&](const char* name, Json args) {
        std::optional<Result<Json>> answer;
        EXPECT_TRUE(handle_invoke(CommandCall{name, std::move(args), "main", [&](Result<Json> r) { answer.emplace(std::move(r)); }}, app));
        EXPECT_TRUE(answer.has_value());
        return answer->ok() ? answer->value() : Json(answer->error());
    };
    EXPECT_EQ(invoke("acquire_login_lock", {{"username", "Ada"}}), Json(true));
    // A refused lock is an answer of false, not an error.
    EXPECT_EQ(invoke("acquire_login_lock", {{"username", "ada"}}), Json(false));
    EXPECT_EQ(invoke("release_login_lock", Json::object()), Json(nullptr));
    // Releasing again with nothing held still answers null, so a caller need not keep track.
    EXPECT_EQ(invoke("release_login_lock", Json::object()), Json(nullptr));
    // Succeeds only because of the release before it; the extra key is ignored.
    EXPECT_EQ(invoke("acquire_login_lock", {{"username", "ADA"}, {"extra", 1}}), Json(true));
    EXPECT_TRUE(app.state().get<SessionLock>().held.has_value());
    // All of these calls were answered within handle_invoke, with no task queued.
    EXPECT_TRUE(app.tasks.empty());
}

}  // namespace
}  // namespace velmorin
