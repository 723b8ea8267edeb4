/*
 * Calls are sent by name through handle_invoke to a fake app, and the tests look at the answer and
 * at what the app and its shell were asked to do. The answer arrives through a callback that
 * writes into an Answer owned by the test, so that object must outlive whatever keeps the
 * callback, such as an open dialog. The fake app queues tasks without running them and turns the
 * end of the process into an exception, so the test can carry on. One test reads the command table
 * directly.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "commands/handle_invoke.h"
#include "commands/small_commands.h"
#include "commands/command_table.h"
#include "core/pinned_windows.h"
#include "support/fake_shell.h"

namespace velmorin {
namespace {

// Thrown in place of ending the process, carrying the status up through handle_invoke to the test.
struct Exited {
    int status;
};

class FakeApp : public AppHandle {
public:
    void show_main_window() override { ++shown; }
    [[noreturn]] void exit_process(int status) override { throw Exited{status}; }
    // Work is only kept, so a command that runs as a task stays unanswered here unless a test runs
    // it.
    void spawn_task(std::function<void()> work) override { tasks.push_back(std::move(work)); }
    ManagedState& state() override { return managed; }
    ShellServices* services() override { return &shell; }

    // Starts empty: a test that needs state, such as PinnedWindows, puts it in before the call.
    ManagedState managed;
    testing::FakeShell shell;

    int shown = 0;
    std::vector<std::function<void()>> tasks;
};

// The result stays empty until the first answer. A second answer would replace it unnoticed, so
// the count is what shows a command answering twice.
struct Answer {
    std::optional<Result<Json>> result;
    int count = 0;
};

// The caller is labelled "main"; a test about another window overwrites caller_label afterwards.
CommandCall call(std::string name, std::variant<Json, Bytes> args, Answer& answer) {
    return CommandCall{std::move(name), std::move(args), "main", [&answer](Result<Json> r) {
                           answer.result.emplace(std::move(r));
                           ++answer.count;
                       }};
}

TEST(HandleInvoke, NamesMustMatchWholeAndCaseSensitively) {
    FakeApp app;
    // Near misses in letter case, length and a leading blank. An unmatched name returns false and
    // leaves the callback alone, so reporting it is up to whoever called handle_invoke.
    for (const char* name : {"Quit_App", "quit_app2", "quit_ap", "", " os_perf_tier", "OS_PERF_TIER"}) {
        Answer answer;
        EXPECT_FALSE(handle_invoke(call(name, Json{{"x", 1}}, answer), app)) << name;
        EXPECT_EQ(answer.count, 0) << name;
    }
    EXPECT_EQ(command_not_found_text("Quit_App"), "Command Quit_App not found");
}

TEST(HandleInvoke, PerfTierIsModernWhateverTheArguments) {
    FakeApp app;
    const std::variant<Json, Bytes> args[] = {Json::object(), Json(nullptr), Json("text"), Json::array({1, 2}),
                                              Bytes{1, 2, 3}};
    for (const auto& a : args) {
        Answer answer;
        ASSERT_TRUE(handle_invoke(call("os_perf_tier", a, answer), app));
        ASSERT_EQ(answer.count, 1);
        ASSERT_TRUE(answer.result->ok());
        EXPECT_EQ(answer.result->value(), Json("modern"));
    }
}

TEST(HandleInvoke, DefaultServerUrlIsTheBuiltInOrigin) {
    FakeApp app;
    Answer answer;
    ASSERT_TRUE(handle_invoke(call("default_server_url", Json::object(), answer), app));
    EXPECT_EQ(answer.result->value(), Json(VELMORIN_DEFAULT_SERVER_URL));
    const std::string url = answer.result->value().get<std::string>();
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(url.rfind("https://", 0), 0u);
    EXPECT_NE(url.back(), '/');
}

TEST(HandleInvoke, ShowMainWindowShowsAndAnswersNull) {
    FakeApp app;
    Answer answer;
    ASSERT_TRUE(handle_invoke(call("show_main_window", Bytes{}, answer), app));
    EXPECT_EQ(app.shown, 1);
    EXPECT_EQ(answer.result->value(), Json(nullptr));
}

TEST(HandleInvoke, QuitAppEndsWithStatusZeroAndNeverAnswers) {
    FakeApp app;
    Answer answer;
    // The exit must come as an exception out of handle_invoke; if the call returns, FAIL reports
    // it.
    try {
        handle_invoke(call("quit_app", Json::object(), answer), app);
        FAIL() << "quit_app returned";
    } catch (const Exited& exited) {
        EXPECT_EQ(exited.status, 0);
    }
    EXPECT_EQ(answer.count, 0);
}

TEST(CommandTable, SeventeenCommandsOfDistinctNamesThoseThatWaitAreTasks) {
    std::set<std::string_view> names, tasks;
    for (const auto& c : commands()) {
        names.insert(c.name);
        if (c.runs == CommandRuns::Task) tasks.insert(c.name);
    }
    // A new command must raise this number, and one that runs as a task must also join the list
    // below.
    EXPECT_EQ(commands().size(), 17u);
    // The set drops repeated names, so equal sizes mean that no two commands share one.
    EXPECT_EQ(names.size(), commands().size());
    // What waits on the network or the keychain; the quit question waits holding no thread.
    EXPECT_EQ(tasks, (std::set<std::string_view>{"save_image_to_downloads", "download_and_install_update",
                                                 "get_saved_password", "save_saved_password",
                                                 "delete_saved_password"}));
    EXPECT_FALSE(find_command("Confirm_quit"));
}

TEST(WindowCommands, SetWindowPinnedPinsTheCallerOrChangesNothingOnABadArgument) {
    FakeApp app;
    app.managed.put(std::make_shared<PinnedWindows>());
    app.shell.windows = {"music-room1"};
    Answer missing;
    auto c = call("set_window_pinned", Json::object(), missing);
    // The command takes its window from the caller and not from an argument, so the label decides
    // what is pinned.
    c.caller_label = "music-room1";
    ASSERT_TRUE(handle_invoke(std::move(c), app));
    EXPECT_EQ(missing.result->error(),
              "invalid args `pinned` for command `set_window_pinned`: command set_window_pinned missing required key "
              "pinned");
    // The argument is read before the shell is touched, so a bad call leaves no trace there.
    EXPECT_TRUE(app.shell.calls.empty());

    Answer pinned;
    // The first call was moved away, so it is built anew and its label set again.
    c = call("set_window_pinned", Json{{"pinned", true}}, pinned);
    c.caller_label = "music-room1";
    ASSERT_TRUE(handle_invoke(std::move(c), app));
    EXPECT_EQ(pinned.result->value(), Json(nullptr));
    EXPECT_EQ(app.managed.get<PinnedWindows>().labels, std::set<std::string>{"music-room1"});
    EXPECT_EQ(app.shell.calls, std::vector<std::string>{"on-top music-room1"});
}

TEST(WindowCommands, ConfirmQuitAsksWithinTheCallAndAnswersTheDialog) {
    for (bool pressed_quit : {true, false}) {
        FakeApp app;
        Answer answer;
        ASSERT_TRUE(handle_invoke(call("confirm_quit", Json::object(), answer), app));
        // No task: a pool full of stalled downloads cannot keep the question from being asked.
        EXPECT_TRUE(app.tasks.empty());
        ASSERT_EQ(app.shell.dialogs.size(), 1u);
        EXPECT_EQ(answer.count, 0) << "nothing answers before the user does";
        // Stands for the user pressing a button: the stored callback of the dialog gives the
        // command's answer, true for quitting and false for staying.
        app.shell.dialogs[0](pressed_quit);
        ASSERT_EQ(answer.count, 1);
        EXPECT_EQ(answer.result->value(), Json(pressed_quit));
    }
}

}  // namespace
}  // namespace velmorin
