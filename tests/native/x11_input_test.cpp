// The input commands against a real X server (run under xvfb-run): the pointer goes where it is
// sent, clicks and keys reach a window, a press stays down until its release.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include "commands/handle_invoke.h"
#include "platform/input_synthesizer.h"
#include "support/null_app.h"

namespace velmorin {
namespace {

Result<Json> invoke(const std::string& name, Json args) {
    testing::NullApp app;
    std::optional<Result<Json>> answer;
    handle_invoke({name, std::move(args), "main", [&](Result<Json> r) { answer.emplace(std::move(r)); }}, app);
    return answer ? std::move(*answer) : make_error("not answered");
}

Result<Json> inject(const char* event_json) { return invoke("inject_input_event", Json{{"event", Json::parse(event_json)}}); }

struct Pointer {
    int x, y;
    unsigned mask;
};

// A window of our own on its own connection, mapped at a known place and given the focus.
class TestWindow {
public:
    static constexpr int kX = 100, kY = 80, kWidth = 400, kHeight = 300;

    TestWindow() : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;  // placed exactly where asked, whatever manages windows
        attributes.event_mask = ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask | StructureNotifyMask;
        window_ = XCreateWindow(display_, DefaultRootWindow(display_), kX, kY, kWidth, kHeight, 0, CopyFromParent,
                                InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
        XMapRaised(display_, window_);
        for (XEvent event; XWindowEvent(display_, window_, StructureNotifyMask, &event), event.type != MapNotify;) {
        }
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        XSync(display_, True);  // start with no events queued
    }
    ~TestWindow() {
        if (display_) XCloseDisplay(display_);
    }

    bool ok() const { return display_ != nullptr; }
    int screen_height() const { return DisplayHeight(display_, DefaultScreen(display_)); }

    // Everything the window received since the last call.
    std::vector<XEvent> events() {
        XSync(display_, False);
        std::vector<XEvent> received;
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == MappingNotify) {
                XRefreshKeyboardMapping(&event.xmapping);
                continue;
            }
            received.push_back(event);
        }
        return received;
    }

    // The keysyms the key events spell, "+" for a press and "-" for a release, e.g. "+a -a".
    std::string keys() {
        std::string text;
        for (XEvent& event : events()) {
            if (event.type != KeyPress && event.type != KeyRelease) continue;
            char buffer[16];
            KeySym keysym = NoSymbol;
            XLookupString(&event.xkey, buffer, sizeof buffer, &keysym, nullptr);
            const char* name = XKeysymToString(keysym);
            text += std::string(text.empty() ? "" : " ") + (event.type == KeyPress ? "+" : "-") + (name ? name : "?");
        }
        return text;
    }

    Pointer pointer() const {
        Window root, child;
        int root_x = 0, root_y = 0, x = 0, y = 0;
        unsigned mask = 0;
        XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &root_x, &root_y, &x, &y, &mask);
        return {root_x, root_y, mask};
    }

private:
    Display* display_;
    Window window_ = 0;
};

class X11Input : public ::testing::Test {
protected:
    void SetUp() override {
        if (!window.ok()) GTEST_FAIL() << "no X display: run this test under xvfb-run";
    }
    TestWindow window;
};

TEST_F(X11Input, TheServerOffersSynthesisSoTheProcessIsTrusted) {
    EXPECT_EQ(invoke("accessibility_trusted", Json::object()).value(), Json(true));
}

TEST_F(X11Input, MovePutsThePointerThere) {
    const std::pair<const char*, std::pair<int, int>> cases[] = {
        {R"({"kind":"move","x":10,"y":20})", {10, 20}},
        {R"(["move",321,123,null,null,null])", {321, 123}},
        {R"({"kind":"move","x":0,"y":0})", {0, 0}},
    };
    for (const auto& [event, at] : cases) {
        ASSERT_EQ(inject(event).value(), Json(nullptr)) << event;
        EXPECT_EQ(window.pointer().x, at.first) << event;
        EXPECT_EQ(window.pointer().y, at.second) << event;
    }
    // A move without y changes nothing.
    ASSERT_TRUE(inject(R"({"kind":"move","x":500})").ok());
    EXPECT_EQ(window.pointer().x, 0);
    // Far outside the screen the pointer stops at its edge.
    ASSERT_TRUE(inject(R"({"kind":"move","x":-70000,"y":2000000})").ok());
    EXPECT_EQ(window.pointer().x, 0);
    EXPECT_EQ(window.pointer().y, window.screen_height() - 1);
}

TEST_F(X11Input, ClicksReachTheWindowUnderThePointer) {
    ASSERT_TRUE(inject(R"({"kind":"down","x":150,"y":130,"button":"right"})").ok());
    ASSERT_TRUE(inject(R"({"kind":"up","x":160,"y":140,"button":"right"})").ok());
    ASSERT_TRUE(inject(R"({"kind":"down","button":"Right"})").ok());  // the left button
    ASSERT_TRUE(inject(R"({"kind":"up"})").ok());
    std::vector<std::string> seen;
    for (const XEvent& event : window.events()) {
        if (event.type != ButtonPress && event.type != ButtonRelease) continue;
        seen.push_back(std::string(event.type == ButtonPress ? "press " : "release ") +
                       std::to_string(event.xbutton.button) + " at " + std::to_string(event.xbutton.x) + "," +
                       std::to_string(event.xbutton.y));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"press 3 at 50,50", "release 3 at 60,60", "press 1 at 60,60",
                                              "release 1 at 60,60"}));
}

TEST_F(X11Input, ADownLeavesTheButtonDownUntilItsUp) {
    ASSERT_TRUE(inject(R"({"kind":"down","x":200,"y":200})").ok());
    EXPECT_TRUE(window.pointer().mask & Button1Mask);
    ASSERT_TRUE(inject(R"({"kind":"move","x":220,"y":210})").ok());
    EXPECT_TRUE(window.pointer().mask & Button1Mask);  // a drag
    ASSERT_TRUE(inject(R"({"kind":"up"})").ok());
    EXPECT_FALSE(window.pointer().mask & Button1Mask);
}

TEST_F(X11Input, WheelLinesAreClicksOfTheWheelButtons) {
    ASSERT_TRUE(inject(R"({"kind":"move","x":300,"y":300})").ok());
    window.events();
    ASSERT_TRUE(inject(R"({"kind":"wheel","deltaY":100})").ok());
    ASSERT_TRUE(inject(R"({"kind":"wheel","deltaY":-8})").ok());
    ASSERT_TRUE(inject(R"({"kind":"wheel","deltaY":1.9})").ok());
    int down = 0, up = 0;
    for (const XEvent& event : window.events()) {
        if (event.type != ButtonPress) continue;
        down += event.xbutton.button == 5;
        up += event.xbutton.button == 4;
    }
    EXPECT_EQ(down, 25);
    EXPECT_EQ(up, 2);
}

TEST_F(X11Input, KeysReachTheFocusedWindowAndAreReleasedByTheEndOfTheCall) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"kind":"keydown","key":"a"})", "+a -a"},
        // Typed with Shift, which is let go as soon as the key is down.
        {R"({"kind":"keydown","key":"A"})", "+Shift_L +A -Shift_L -a"},
        {R"({"kind":"keydown","key":"Enter"})", "+Return -Return"},
        {R"({"kind":"keydown","key":" "})", "+space -space"},
        // Posted, but the server drops the release of a key that is not down.
        {R"({"kind":"keyup","key":"Escape"})", ""},
        // Characters no key of the layout types get a spare key bound to them.
        {R"({"kind":"keydown","key":"\u00e9"})", "+eacute -eacute"},
        {R"({"kind":"keydown","key":"\u20ac"})", "+U20AC -U20AC"},
        {R"({"kind":"keydown","key":"\u00e9"})", "+eacute -eacute"},  // the same key again
        {R"({"kind":"keydown","key":"F5"})", ""},
        {R"({"kind":"keydown","key":"enter"})", ""},
    };
    for (const auto& [event, keys] : cases) {
        ASSERT_EQ(inject(event).value(), Json(nullptr)) << event;
        EXPECT_EQ(window.keys(), keys) << event;
    }
}

// Whether any key of the server's keyboard map, read afresh, carries `keysym`.
bool keyboard_map_has(KeySym keysym) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    int min = 0, max = 0, per_code = 0;
    XDisplayKeycodes(display, &min, &max);
    KeySym* map = XGetKeyboardMapping(display, KeyCode(min), max - min + 1, &per_code);
    const bool found = map && std::find(map, map + std::ptrdiff_t(max - min + 1) * per_code, keysym) !=
                                  map + std::ptrdiff_t(max - min + 1) * per_code;
    if (map) XFree(map);
    XCloseDisplay(display);
    return found;
}

TEST_F(X11Input, KeysBoundForCharactersAreGivenBackWhenRemoteInputGoesQuietAndAtExit) {
    // Bound for a character no key types; still there right after the call, for a client that
    // reads the map late, and given back once input has been quiet a while.
    ASSERT_EQ(inject(R"({"kind":"keydown","key":"\u00f8"})").value(), Json(nullptr));
    EXPECT_EQ(window.keys(), "+oslash -oslash");
    EXPECT_TRUE(keyboard_map_has(XK_oslash));
    std::this_thread::sleep_for(platform::kSpareKeysIdle + std::chrono::seconds(2));
    EXPECT_FALSE(keyboard_map_has(XK_oslash));

    // At exit they go back at once.
    ASSERT_EQ(inject(R"({"kind":"keydown","key":"\u00fe"})").value(), Json(nullptr));
    EXPECT_TRUE(keyboard_map_has(XK_thorn));
    platform::give_back_spare_keys();
    EXPECT_FALSE(keyboard_map_has(XK_thorn));
}

// Run with an X server that lacks XTEST.
TEST(X11WithoutSynthesis, TheProcessIsNotTrustedAndInputIsRefused) {
    EXPECT_EQ(invoke("accessibility_trusted", Json::object()).value(), Json(false));
    EXPECT_EQ(inject(R"({"kind":"scroll"})").error(), "the application does not have the permission to simulate input");
}

TEST(NoDisplay, NothingToPostTo) {
    const char* old = std::getenv("DISPLAY");
    const std::string saved = old ? old : "";
    ::setenv("DISPLAY", ":65000", 1);
    EXPECT_EQ(invoke("accessibility_trusted", Json::object()).value(), Json(false));
    EXPECT_EQ(inject(R"({"kind":"move","x":1,"y":1})").error(),
              "no connection could be established: (failed creating event source)");
    if (old) ::setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
}  // namespace velmorin
