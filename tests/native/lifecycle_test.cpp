/*
 * Checks bundle lookup, window handling, the tray, run events and quitting by calling free
 * functions on a `FakeShell`, which logs what it is asked to do as strings in `calls`. A test
 * first sets the fake's state (`windows`, `visible`, `failing`, `executable`), then compares the
 * whole log, so order and extra calls count too. Dialog answers and thread bodies are kept in the
 * fake, and the test runs them by hand to play the user or the passing of time. The last test
 * needs no shell and covers the one-value channel.
 */
#include <gtest/gtest.h>

#include "core/bundle.h"
#include "core/lifecycle_rules.h"
#include "core/one_shot.h"
#include "support/fake_shell.h"

namespace velmorin {
namespace {

using testing::Exited;
using testing::FakeShell;
using Calls = std::vector<std::string>;

TEST(AppBundle, ExtensionIsExactlyAppAfterTheLastDot) {
    const std::pair<const char*, bool> cases[] = {
        {"/Applications/Velmorin.app", true}, {"Velmorin.app", true},   {"/a/b.c.app", true},
        {"/a/Velmorin.APP", false},           {"/a/Velmorin.App", false}, {"/a/.app", false},
        {"/a/Velmorin.app.bak", false},       {"/a/app", false},         {"/a/Velmorin.", false},
        {"/a/x.app/", true},                  {"", false},
    };
    // A trailing slash does not hide the extension, while a name that is nothing but ".app" counts
    // as having none. The streamed path names the failing row.
    for (const auto& [path, expected] : cases) EXPECT_EQ(has_app_extension(path), expected) << path;
}

TEST(AppBundle, TheSearchWalksUpFromTheExecutable) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/Applications/Velmorin.app/Contents/MacOS/Velmorin", "/Applications/Velmorin.app"},
        {"/work/build/Velmorin.app/Contents/MacOS/Velmorin", "/work/build/Velmorin.app"},
        // The executable's own path may be the bundle.
        {"/opt/Tool.app", "/opt/Tool.app"},
        // Upper case and a lone leading dot are passed over; the search goes on upwards.
        {"/x/Outer.app/Inner.APP/Contents/MacOS/Velmorin", "/x/Outer.app"},
        {"/x/Outer.app/.app/Velmorin", "/x/Outer.app"},
        {"/usr/local/bin/velmorin", std::nullopt},
        {"velmorin", std::nullopt},
    };
    // In the first row the walk drops Velmorin, MacOS and Contents before Velmorin.app matches.
    // Running out of parents gives nullopt, for absolute and relative paths alike.
    for (const auto& [path, expected] : cases) EXPECT_EQ(enclosing_app_bundle(path), expected) << path;
}

TEST(NewLoginWindow, StartsOpenWithDashNAndTheBundle) {
    FakeShell shell;
    open_new_login_window(shell);
    // Without `-n`, macOS `open` would bring the running instance forward instead of starting
    // another.
    EXPECT_EQ(shell.calls, Calls{"start /usr/bin/open -n /Applications/Velmorin.app"});
}

TEST(NewLoginWindow, SilentWithoutABundleOrAPath) {
    FakeShell shell;
    shell.executable = std::string("/usr/bin/velmorin");
    open_new_login_window(shell);
    shell.executable = Result<std::string>(make_error("no path"));
    open_new_login_window(shell);
    // The log was never cleared, so this one check covers both the path outside a bundle and the
    // failed path lookup.
    EXPECT_TRUE(shell.calls.empty());
}

TEST(ShowMain, FourStepsInOrderEachDespiteErrors) {
    FakeShell shell;
    shell.windows = {"main"};
    // Every step on "main" now reports an error, yet all four must still be logged: a failed
    // unminimize may not keep the window from being shown.
    shell.failing = {"main"};
    show_main(shell, "main");
    EXPECT_EQ(shell.calls, (Calls{"unminimize main", "show main", "focus main", "not-on-top main"}));
}

TEST(TrayMenu, ItemsAreCreatedAndShownInTheirOrders) {
    std::vector<std::string_view> created, texts;
    for (const auto& item : kTrayMenuItems) created.push_back(item.id);
    EXPECT_EQ(created, (std::vector<std::string_view>{"show", "quit", "new-login"}));
    std::vector<std::string_view> shown;
    // Joins the display order to the items by id. An id without an item would add no text and so
    // fail the comparison below, which expects "new-login" between "show" and "quit" although it
    // is created last.
    for (auto id : kTrayMenuOrder)
        for (const auto& item : kTrayMenuItems)
            if (item.id == id) shown.push_back(item.text);
    EXPECT_EQ(shown, (std::vector<std::string_view>{"Open Velmorin", "New Login Window", "Quit"}));
    EXPECT_EQ(kTrayTooltip, "Velmorin");
}

TEST(TrayMenu, EachItemDoesItsAction) {
    FakeShell shell;
    shell.windows = {"main"};
    on_tray_menu_event(shell, "show");
    EXPECT_EQ(shell.calls, (Calls{"unminimize main", "show main", "focus main", "not-on-top main"}));

    // The log accumulates, so it is emptied before each further event.
    shell.calls.clear();
    on_tray_menu_event(shell, "new-login");
    EXPECT_EQ(shell.calls, Calls{"start /usr/bin/open -n /Applications/Velmorin.app"});

    shell.calls.clear();
    on_tray_menu_event(shell, "quit");
    // Asked from the handler itself, which the open question does not hold.
    EXPECT_EQ(shell.calls, Calls{"dialog Quit Velmorin"});

    shell.calls.clear();
    // Ids match by exact case, and an unknown id is ignored.
    on_tray_menu_event(shell, "Show");
    on_tray_menu_event(shell, "other");
    EXPECT_TRUE(shell.calls.empty());

    // With no main window the steps are not even attempted, unlike the failing window in the
    // `ShowMain` test, where each one is logged.
    shell.windows.clear();
    on_tray_menu_event(shell, "show");
    EXPECT_TRUE(shell.calls.empty());
}

TEST(TrayIcon, OnlyALeftReleaseShowsTheMainWindow) {
    using E = TrayIconEvent;
    const std::pair<E, bool> cases[] = {
        {{E::Kind::Click, E::Button::Left, E::State::Released}, true},
        {{E::Kind::Click, E::Button::Left, E::State::Pressed}, false},
        {{E::Kind::Click, E::Button::Right, E::State::Released}, false},
        {{E::Kind::Click, E::Button::Middle, E::State::Released}, false},
        {{E::Kind::DoubleClick}, false},
        {{E::Kind::Enter}, false},
        {{E::Kind::Move}, false},
        {{E::Kind::Leave}, false},
    };
    for (const auto& [event, shows] : cases) {
        FakeShell shell;
        shell.windows = {"main"};
        on_tray_icon_event(shell, event);
        // Any logged call counts as showing the window; the exact steps are not compared here.
        EXPECT_EQ(!shell.calls.empty(), shows);
    }
}

TEST(Watchdog, ShowsAndFocusesOnlyAStillHiddenMainWindow) {
    FakeShell hidden;
    hidden.windows = {"main"};
    main_window_watchdog_check(hidden);
    // Visibility is asked first, and only two steps follow, not the four of `show_main`.
    EXPECT_EQ(hidden.calls, (Calls{"is-visible main", "show main", "focus main"}));

    FakeShell shown;
    shown.windows = {"main"};
    shown.visible = {"main"};
    main_window_watchdog_check(shown);
    EXPECT_EQ(shown.calls, Calls{"is-visible main"});

    FakeShell failing;
    failing.windows = {"main"};
    // When the visibility query fails, the window is left alone rather than taken for hidden.
    failing.failing = {"main"};
    main_window_watchdog_check(failing);
    EXPECT_EQ(failing.calls, Calls{"is-visible main"});

    FakeShell none;
    main_window_watchdog_check(none);
    EXPECT_TRUE(none.calls.empty());
}

TEST(RunEvents, ExitRequestsAreRefused) {
    FakeShell shell;
    // Refused whether the second field holds 0 or is empty.
    EXPECT_EQ(on_run_event(shell, {RunEventKind::ExitRequested, 0, false}), RunEventAnswer::RefuseExit);
    EXPECT_EQ(on_run_event(shell, {RunEventKind::ExitRequested, std::nullopt, false}), RunEventAnswer::RefuseExit);
    EXPECT_TRUE(shell.calls.empty());
}

TEST(RunEvents, ReopenShowsAHiddenMainWindowElseStartsANewInstance) {
    struct Case {
        bool main_exists;
        bool any_visible;
        Calls expected;
    };
    const Calls show{"unminimize main", "show main", "focus main", "not-on-top main"};
    const Calls start{"start /usr/bin/open -n /Applications/Velmorin.app"};
    // Only an existing main window with nothing visible is shown again; the other three
    // combinations start a new instance.
    const Case cases[] = {{true, false, show}, {true, true, start}, {false, false, start}, {false, true, start}};
    for (const auto& c : cases) {
        FakeShell shell;
        if (c.main_exists) shell.windows = {"main"};
        EXPECT_EQ(on_run_event(shell, {RunEventKind::Reopen, std::nullopt, c.any_visible}), RunEventAnswer::Proceed);
        // The two flags print as digits, so "10" is the row with a main window and nothing
        // visible.
        EXPECT_EQ(shell.calls, c.expected) << c.main_exists << c.any_visible;
    }
}

TEST(QuitDialog, WarningWithQuitThenCancel) {
    const DialogSpec dialog = quit_dialog();
    EXPECT_EQ(dialog.kind, DialogKind::Warning);
    EXPECT_EQ(dialog.title, "Quit Velmorin");
    EXPECT_EQ(dialog.message, "Quit Velmorin? Any open DM, room, and pop-out windows will be closed.");
    EXPECT_EQ(dialog.buttons, (std::vector<std::string>{"Quit", "Cancel"}));
}

TEST(AskQuit, AnswersWhatTheUserChoseAndFalseWhenTheDialogNeverAnswers) {
    FakeShell shell;
    std::vector<bool> answers;
    for (int i = 0; i < 3; ++i) ask_quit(shell, [&](bool yes) { answers.push_back(yes); });
    // Three questions, three dialogs: nothing is merged.
    ASSERT_EQ(shell.dialogs.size(), 3u);
    // Answered out of order on purpose: each reply reaches its own question's callback, so
    // `answers` follows the order of replying.
    shell.dialogs[1](true);
    shell.dialogs[0](false);
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    // A request dropped uncalled (it never reached the main thread) answers false.
    shell.dialogs.pop_back();
    // The last false is delivered while `pop_back` destroys the unanswered request.
    EXPECT_EQ(answers, (std::vector<bool>{true, false, false}));
}

TEST(TrayQuit, CancelDoesNothing) {
    FakeShell shell;
    tray_quit_task(shell);
    shell.dialogs.at(0)(false);
    EXPECT_EQ(shell.calls, Calls{"dialog Quit Velmorin"});
    // No thread means no delayed exit is pending after Cancel.
    EXPECT_TRUE(shell.threads.empty());
}

TEST(TrayQuit, QuitTellsThePagesThenExitsZeroThreeSecondsLater) {
    FakeShell shell;
    tray_quit_task(shell);
    shell.dialogs.at(0)(true);
    ASSERT_EQ(shell.emitted.size(), 1u);
    EXPECT_EQ(shell.emitted[0].first, "quit-requested");
    EXPECT_TRUE(shell.emitted[0].second.is_null());
    ASSERT_EQ(shell.threads.size(), 1u);
    try {
        // The fake only stored the thread body. Run here, its exit surfaces as an `Exited`
        // exception, so the test process survives and can read the status.
        shell.threads[0]();
        FAIL() << "the delayed exit returned";
    } catch (const Exited& exited) {
        EXPECT_EQ(exited.status, 0);
    }
    // The order matters: pages are told before the wait begins, which gives them the three
    // seconds.
    EXPECT_EQ(shell.calls, (Calls{"dialog Quit Velmorin", "emit quit-requested", "sleep 3"}));
}

TEST(OneShot, DeliversOnceAndNothingWhenTheSenderIsDropped) {
    std::vector<std::optional<int>> got;
    {
        OneShot<int> channel;
        auto sender = channel.sender();
        channel.on_value([&](std::optional<int> v) { got.push_back(v); });
        sender.send(7);
        // The first value wins; this second send must leave no trace in `got`.
        sender.send(8);
    }
    {
        OneShot<int> channel;
        { auto sender = channel.sender(); }
        // The sender is already gone when the listener registers, so the listener gets nullopt
        // rather than waiting forever.
        channel.on_value([&](std::optional<int> v) { got.push_back(v); });
    }
    {
        OneShot<int> channel;
        auto sender = channel.sender();
        sender.send(9);  // before anyone listens
        channel.on_value([&](std::optional<int> v) { got.push_back(v); });
    }
    // Exactly three entries, one per channel: neither the 8 nor the later destruction of a used
    // sender adds another.
    EXPECT_EQ(got, (std::vector<std::optional<int>>{7, std::nullopt, 9}));
}

}  // namespace
}  // namespace velmorin
