/*
 * Pins what the app's windows may do, by running tables of sample rows through the access rules. A
 * caller's label picks its grants from the manifest; may_act_on answers a separate question,
 * whether that caller may touch a given target window. The remaining tests cover reserved event
 * names, URLs that may be opened and media capture. Tests that need a manifest build their own
 * with create_app_context, so they share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "core/access.h"
#include "core/manifest.h"
#include "shell/window_operations.h"

namespace velmorin {
namespace {

// UrlOpener borrows this type for its own table, where text holds the URL and the loop leaves
// pattern unread, so a change here must suit both tests.
struct GlobCase {
    const char* pattern;
    const char* text;
    bool matches;
};

TEST(LabelMatches, StarMatchesAnyRunIncludingNone) {
    // "dm-*" matches "dm-" because a star may take nothing, but not "dm", which lacks the hyphen.
    // In "aXbYc" the stars of "a*b*c" take X and Y; "aXbY" fails because no final c is left.
    const GlobCase cases[] = {
        {"main", "main", true},       {"main", "main2", false},       {"main", "Main", false},
        {"dm-*", "dm-abc", true},     {"dm-*", "dm-", true},          {"dm-*", "dm", false},
        {"dm-*", "dmcall-x", false},  {"dm-*", "dm-call-x", true},    {"*", "", true},
        {"a*b*c", "aXbYc", true},     {"a*b*c", "aXbY", false},       {"*-*", "toast-1-2", true},
        {"toast-*", "ytwatch-x", false}, {"", "", true},              {"", "x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(label_matches(c.pattern, c.text), c.matches) << c.pattern << " ~ " << c.text;
}

// Asks whether a label holds an operation at all, whatever window it would act on; TargetCase asks
// about the target.
struct AccessCase {
    const char* label;
    std::string_view operation;
    bool allowed;
};

// The rows run against the manifest create_app_context builds, not one made up here, so changing a
// sampled grant there turns up as a failing row.
TEST(WindowAccess, CallerLabelDecidesEachOperation) {
    const AppManifest manifest = create_app_context({});
    const AccessCase cases[] = {
        // A toast may close and query itself, but not use the bus, show, move or create.
        {"toast-1700000000000-1", "window:close", true},
        {"toast-1700000000000-1", "window:is_visible", true},
        {"toast-1700000000000-1", "event:emit", false},
        {"toast-1700000000000-1", "event:emit_to", false},
        {"toast-1700000000000-1", "event:listen", false},
        {"dm-abc", "event:listen", true},
        {"toast-1700000000000-1", "window:show", false},
        {"toast-1700000000000-1", "window:set_position", false},
        {"toast-1700000000000-1", "webview:create", false},
        {"toast-1700000000000-1", "opener:open_url", false},
        // Center is the main window's alone; the pop-out-only group is not the main window's.
        {"main", "window:center", true},
        {"dm-abc", "window:center", false},
        {"main", "window:set_title", false},
        {"main", "window:set_fullscreen", false},
        {"main", "window:toggle_maximize", false},
        {"main", "window:start_resize_dragging", false},
        {"main", "window:destroy", false},
        {"dm-abc", "window:set_title", true},
        {"room-lobby", "window:set_fullscreen", true},
        {"cam-room1-42", "window:toggle_maximize", true},
        {"settings-self", "window:start_resize_dragging", true},
        {"main", "webview:create", true},
        {"main", "window:show", true},
        {"wallet-self", "opener:open_url", true},
        // A call window matches both "dm-*" and "dmcall-*".
        {"dmcall-abc", "window:set_title", true},
        // Granted to nobody.
        {"main", "window:set_background_color", false},
        {"screen-room-7", "window:set_min_size", false},
        // A room window's compact mode lowers its minimum size.
        {"room-lobby", "window:set_min_size", true},
        {"main", "window:set_min_size", false},
        {"main", "window:set_icon", false},
        {"main", "opener:reveal_item_in_dir", false},
        // An outside page's window and unknown labels get nothing.
        {"ytwatch-abc-lq3k", "window:close", false},
        {"ytwatch-abc-lq3k", "event:emit", false},
        {"unknown", "app:version", false},
        {"Main", "app:version", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(manifest.access.allows(c.label, c.operation), c.allowed) << c.label << " " << c.operation;
}

// Compares whole sets of grants where the table above samples single operations. The size checks
// rely on the loop before them, which shows by name that the toast's set lies inside the other
// two.
TEST(WindowAccess, GroupsNestAsMainPopoutAndToast) {
    const AppManifest manifest = create_app_context({});
    const auto toast = manifest.access.operations_for("toast-1-1");
    const auto main = manifest.access.operations_for("main");
    const auto popout = manifest.access.operations_for("gift-self");
    // Everything a toast may do, every app window may do; main and pop-outs differ only in
    // center (main) and the pop-out group.
    for (const auto& op : toast) {
        EXPECT_TRUE(main.count(op)) << op;
        EXPECT_TRUE(popout.count(op)) << op;
    }
    // Taking center away and adding the seven operations of the pop-out group makes a pop-out's
    // set six larger than main's. Another operation in that group means raising the 7.
    EXPECT_EQ(main.size() - 1 + 7, popout.size());
    // With the toast's set inside main's, the difference counts what main holds beyond a toast:
    // 18, and so 18 + 6 = 24 for a pop-out.
    EXPECT_EQ(main.size() - toast.size(), 18u);
    // Sets are compared in full, so one operation too many fails just as one too few does. "room"
    // is left out because its set is larger by one.
    for (const char* kind : {"addfriend", "auditlogs", "cam", "connections", "dm", "dmcall", "editprofile", "gift",
                             "karaoke", "leaderboard", "members", "music", "ntt", "profile", "roominvite",
                             "rooms", "screen", "services", "settings", "subscriptions", "trivia", "viewers",
                             "wallet"})
        EXPECT_EQ(manifest.access.operations_for(std::string(kind) + "-x"), popout) << kind;
    // A room window may also lower its minimum size, for its compact mode.
    auto room = popout;
    // The common pop-out grants lack this operation (the table above refuses it to
    // "screen-room-7"), so the insert adds one entry and the comparison shows that a room gets
    // nothing beyond it.
    room.insert("window:set_min_size");
    EXPECT_EQ(manifest.access.operations_for("room-x"), room);
}

struct TargetCase {
    const char* caller;
    const char* target;
    std::string_view operation;
    bool allowed;
};

// The same caller and operation can get different answers by target: "dm-abc" may close
// "room-lobby" but not "main". For a toast even the sibling "toast-1-2" is refused, so belonging
// to the same label family is not enough. No manifest is passed in, so a yes here does not show
// that the caller holds the grant.
TEST(WindowAccess, TargetWindowLimitsWhatOtherPagesMayDo) {
    const TargetCase cases[] = {
        // Its own window, each page may act on as its grants say.
        {"main", "main", "window:close", true},
        {"main", "main", "window:hide", true},
        {"toast-1-1", "toast-1-1", "window:close", true},
        // Nobody else closes, hides, destroys or reshapes the main window...
        {"dm-abc", "main", "window:close", false},
        {"dm-abc", "main", "window:hide", false},
        {"room-lobby", "main", "window:destroy", false},
        {"settings-self", "main", "window:minimize", false},
        {"dm-abc", "main", "window:set_size", false},
        {"dm-abc", "main", "window:set_always_on_top", false},
        // ...but a pop-out may bring it to the front and read it.
        {"dm-abc", "main", "window:show", true},
        {"dm-abc", "main", "window:unminimize", true},
        {"dm-abc", "main", "window:set_focus", true},
        {"dm-abc", "main", "window:is_visible", true},
        {"dm-abc", "main", "window:inner_size", true},
        // A toast acts on nothing but itself.
        {"toast-1-1", "main", "window:close", false},
        {"toast-1-1", "dm-abc", "window:close", false},
        {"toast-1-1", "toast-1-2", "window:close", false},
        {"toast-1-1", "main", "window:is_visible", false},
        // The main window and the pop-outs act on the pop-outs and toasts: a logout closes them all.
        {"main", "dm-abc", "window:close", true},
        {"main", "toast-1-1", "window:close", true},
        {"dm-abc", "room-lobby", "window:close", true},
        {"room-lobby", "music-lobby", "window:close", true},
        {"main", "dm-abc", "window:center", true},
        {"dm-abc", "dm-def", "window:set_always_on_top", true},
        // Labels are compared byte for byte.
        {"dm-abc", "Main", "window:close", true},
        {"Main", "main", "window:close", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(may_act_on(c.caller, c.target, c.operation), c.allowed)
            << c.caller << " -> " << c.target << " " << c.operation;
}

TEST(ShellEvents, ReservedForTheShell) {
    // Some names are reserved as a whole, which leaves "quit-requested-x" and "Quit-requested"
    // free. "window:" is reserved as a prefix, and "windows:x" falls outside it because an s
    // stands where the colon would be.
    const std::pair<const char*, bool> cases[] = {
        {"quit-requested", true},
        {"update-download-progress", true},
        {"remote-control-stop-keys", true},
        {"window:destroyed:main", true},
        {"window:close-requested:dm-abc", true},
        {"window:", true},
        {"velmorin-session-sync", false},
        {"quit-requested-x", false},
        {"Quit-requested", false},
        {"app-quit-cleanup", false},
        {"windows:x", false},
    };
    for (const auto& [name, reserved] : cases) EXPECT_EQ(is_shell_event(name), reserved) << name;
}

TEST(WindowAccess, GrantsOnlyOperationsTheShellImplements) {
    const AppManifest manifest = create_app_context({});
    for (const auto& op : manifest.access.operations()) EXPECT_TRUE(shell_implements(op)) << op;
    // Shows that shell_implements can say no; a function accepting any name would pass the loop
    // above.
    EXPECT_FALSE(shell_implements("window:set_background_color"));
}

TEST(UrlOpener, OpensOnlyMailTelephoneAndWebUrls) {
    const GlobCase cases[] = {
        {"", "mailto:someone@example.com", true},
        {"", "tel:+4912345", true},
        {"", "http://example.com/", true},
        {"", "https://example.com/a?b", true},
        {"", "HTTPS://example.com/", false},
        {"", "file:///etc/passwd", false},
        {"", "velmorin://localhost/index.html", false},
        {"", "javascript:alert(1)", false},
        {"", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(url_opener_allows(c.text), c.matches) << c.text;
}

struct CaptureCase {
    const char* label;
    const char* origin;
    CaptureKind kind;
    bool allowed;
};

// Label, origin and kind must all pass: under the app's origin "toast-1" is refused the microphone
// that "room-abc" gets.
TEST(MayCapture, AppPagesOnlyAndNeverAToast) {
    constexpr const char* app = "velmorin://localhost";
    const CaptureCase cases[] = {
        {"room-abc", "velmorin://localhost", CaptureKind::Microphone, true},
        {"main", "velmorin://localhost/", CaptureKind::MicrophoneAndCamera, true},
        {"dmcall-x", "velmorin://localhost", CaptureKind::Camera, true},
        {"room-abc", "velmorin://localhost", CaptureKind::Screen, true},
        {"room-abc", "velmorin://localhost", CaptureKind::ScreenWithAudio, true},
        {"room-abc", "velmorin://localhost", CaptureKind::Other, false},
        {"toast-1", "velmorin://localhost", CaptureKind::Microphone, false},
        {"ytwatch-room-abc-x", "https://www.video.example", CaptureKind::Microphone, false},
        {"room-abc", "https://www.video.example", CaptureKind::Camera, false},
        {"room-abc", "velmorin://localhost.evil", CaptureKind::Microphone, false},
        {"room-abc", "http://localhost", CaptureKind::Microphone, false},
        {"room-abc", "", CaptureKind::Microphone, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(may_capture(c.label, c.origin, app, c.kind), c.allowed) << c.label << " " << c.origin;
    // The table allows "main" under the app's own origin, so the refusal here comes from the
    // origins passed and not from the label.
    EXPECT_FALSE(may_capture("main", "", "", CaptureKind::Microphone));
}

}  // namespace
}  // namespace velmorin
