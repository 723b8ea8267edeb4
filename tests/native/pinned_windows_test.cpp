#include <gtest/gtest.h>

#include "core/pinned_windows.h"
#include "support/fake_shell.h"

namespace velmorin {
namespace {

using testing::FakeShell;
using Calls = std::vector<std::string>;

struct Fixture {
    PinnedWindows pinned;
    FakeShell shell;
    Fixture() { shell.windows = {"main", "a", "b", "c"}; }
    void focus(const char* label, bool gained) {
        on_pinned_window_event(&pinned, shell, {label, gained ? WindowEventKind::Focused : WindowEventKind::Unfocused});
    }
};

TEST(SetWindowPinned, PinningTwiceKeepsOneLabelAndUnpinningStillClearsOnTop) {
    Fixture f;
    set_window_pinned(f.pinned, f.shell, "a", true);
    set_window_pinned(f.pinned, f.shell, "a", true);
    EXPECT_EQ(f.pinned.labels, std::set<std::string>{"a"});
    set_window_pinned(f.pinned, f.shell, "b", false);
    EXPECT_EQ(f.pinned.labels, std::set<std::string>{"a"});
    EXPECT_EQ(f.shell.calls, (Calls{"on-top a", "on-top a", "not-on-top b"}));
}

TEST(SetWindowPinned, AFailedAlwaysOnTopKeepsTheChange) {
    Fixture f;
    f.shell.failing = {"a"};
    set_window_pinned(f.pinned, f.shell, "a", true);
    EXPECT_EQ(f.pinned.labels, std::set<std::string>{"a"});
}

TEST(PinnedFocus, TheStateTable) {
    struct Case {
        const char* what;
        const char* label;
        bool gained;
        Calls expected;
    };
    // "a" and "b" are pinned.
    const Case cases[] = {
        {"an unpinned window gains focus: every pinned window goes back on top", "c", true,
         {"not-on-top a", "on-top a", "not-on-top b", "on-top b"}},
        {"an unpinned window loses focus: it is not on top", "c", false, {"not-on-top c"}},
        {"a pinned window gains focus: it, then the others", "a", true, {"on-top a", "not-on-top b", "on-top b"}},
        {"a pinned window loses focus: still on top", "b", false, {"on-top b"}},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.pinned.labels = {"a", "b"};
        f.focus(c.label, c.gained);
        EXPECT_EQ(f.shell.calls, c.expected) << c.what;
    }
}

TEST(PinnedFocus, NothingPinnedMeansNoCallOnGainedFocus) {
    Fixture f;
    f.focus("c", true);
    EXPECT_TRUE(f.shell.calls.empty());
    on_pinned_window_event(nullptr, f.shell, {"c", WindowEventKind::Focused});
    EXPECT_TRUE(f.shell.calls.empty());
}

TEST(PinnedFocus, APinnedLabelWithoutItsWindowIsSkipped) {
    Fixture f;
    f.pinned.labels = {"gone", "a"};
    f.focus("c", true);
    EXPECT_EQ(f.shell.calls, (Calls{"not-on-top a", "on-top a"}));
}

TEST(PinnedDestroy, ADestroyedWindowLeavesTheSetAndANewOneStartsUnpinned) {
    Fixture f;
    set_window_pinned(f.pinned, f.shell, "a", true);
    on_pinned_window_event(&f.pinned, f.shell, {"a", WindowEventKind::Destroyed});
    EXPECT_TRUE(f.pinned.labels.empty());
    f.shell.calls.clear();
    f.focus("a", false);
    EXPECT_EQ(f.shell.calls, Calls{"not-on-top a"});
}

}  // namespace
}  // namespace velmorin
