#include <gtest/gtest.h>

#include "core/access.h"
#include "core/manifest.h"
#include "core/operations.h"

namespace velmorin {
namespace {

struct GlobCase {
    const char* pattern;
    const char* text;
    bool matches;
};

TEST(LabelMatches, StarMatchesAnyRunIncludingNone) {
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

struct AccessCase {
    const char* label;
    std::string_view operation;
    bool allowed;
};

TEST(WindowAccess, CallerLabelDecidesEachOperation) {
    const AppManifest manifest = create_app_context({});
    const AccessCase cases[] = {
        // A toast may close and query itself, and use the bus, but not show, move or create.
        {"toast-1700000000000-1", ops::kWindowClose, true},
        {"toast-1700000000000-1", ops::kWindowIsVisible, true},
        {"toast-1700000000000-1", ops::kEventEmit, true},
        {"toast-1700000000000-1", ops::kWindowShow, false},
        {"toast-1700000000000-1", ops::kWindowSetPosition, false},
        {"toast-1700000000000-1", ops::kWebviewCreate, false},
        {"toast-1700000000000-1", ops::kOpenerOpenUrl, false},
        // Center is the main window's alone; the pop-out-only group is not the main window's.
        {"main", ops::kWindowCenter, true},
        {"dm-abc", ops::kWindowCenter, false},
        {"main", ops::kWindowSetTitle, false},
        {"main", ops::kWindowSetFullscreen, false},
        {"main", ops::kWindowToggleMaximize, false},
        {"main", ops::kWindowStartResizeDragging, false},
        {"main", ops::kWindowDestroy, false},
        {"dm-abc", ops::kWindowSetTitle, true},
        {"room-lobby", ops::kWindowSetFullscreen, true},
        {"cam-room1-42", ops::kWindowToggleMaximize, true},
        {"settings-self", ops::kWindowStartResizeDragging, true},
        {"main", ops::kWebviewCreate, true},
        {"main", ops::kWindowShow, true},
        {"wallet-self", ops::kOpenerOpenUrl, true},
        // A call window matches both "dm-*" and "dmcall-*".
        {"dmcall-abc", ops::kWindowSetTitle, true},
        // Granted to nobody.
        {"main", ops::kWindowSetBackgroundColor, false},
        {"screen-room-7", ops::kWindowSetMinSize, false},
        {"main", "window:set_icon", false},
        // An outside page's window and unknown labels get nothing.
        {"ytwatch-abc-lq3k", ops::kWindowClose, false},
        {"ytwatch-abc-lq3k", ops::kEventEmit, false},
        {"unknown", ops::kAppVersion, false},
        {"Main", ops::kAppVersion, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(manifest.access.allows(c.label, c.operation), c.allowed) << c.label << " " << c.operation;
}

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
    EXPECT_EQ(main.size() - 1 + 7, popout.size());
    EXPECT_EQ(main.size() - toast.size(), 15u);
    for (const char* kind : {"addfriend", "auditlogs", "cam", "connections", "dm", "dmcall", "editprofile", "gift",
                             "karaoke", "leaderboard", "members", "music", "ntt", "profile", "room", "roominvite",
                             "rooms", "screen", "services", "settings", "subscriptions", "trivia", "viewers",
                             "wallet"})
        EXPECT_EQ(manifest.access.operations_for(std::string(kind) + "-x"), popout) << kind;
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

}  // namespace
}  // namespace velmorin
