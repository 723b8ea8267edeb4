/*
 * Checks how a page's request for a new window is judged and read. Labels and URLs are first
 * tested on their own, then window_definition_from_options takes a label with JSON options and
 * gives back either a filled WindowDefinition or an error text. The last test covers the
 * conversions that bring a JSON number into the int range for sizes and positions. The tests share
 * no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/window_options.h"

namespace velmorin {
namespace {

TEST(WindowLabels, LettersDigitsAndFourMarks) {
    for (const char* label : {"main", "dm-abc_1", "cam-room-42", "toast-1700000000000-3", "a/b:c"})
        EXPECT_TRUE(is_valid_window_label(label)) << label;
    // Letters means ASCII letters: é is refused, as are the empty label, spaces, dots, quotes and
    // angle brackets.
    for (const char* label : {"", "dm abc", "dm-é", "x.y", "room-<b>", "a\"b"})
        EXPECT_FALSE(is_valid_window_label(label)) << label;
}

TEST(WindowUrls, AppPagesOutsideHttpsOrLoopbackAndNothingElse) {
    // The host has to match as a whole, so 127.0.0.1.example.com does not pass as loopback, and
    // text before an @ is not the host. A leading slash alone stays in the app, but two slashes
    // name another host and are refused. The scheme is matched without regard to case.
    const std::pair<const char*, PageKind> cases[] = {
        {"index.html?popout=dm&code=abc", PageKind::App},
        {"/index.html", PageKind::App},
        {"toast.html?name=x", PageKind::App},
        {"https://www.example.com/watch?v=1", PageKind::Outside},
        {"HTTPS://example.com/", PageKind::Outside},
        {"http://127.0.0.1:8080/watch", PageKind::Outside},
        {"http://localhost/x", PageKind::Outside},
        {"http://example.com/", PageKind::Refused},
        {"http://127.0.0.1.example.com/", PageKind::Refused},
        {"http://user@127.0.0.1.evil/", PageKind::Refused},
        {"//example.com/x", PageKind::Refused},
        {"javascript:alert(1)", PageKind::Refused},
        {"file:///etc/passwd", PageKind::Refused},
        {"velmorin://localhost/index.html", PageKind::Refused},
        {"", PageKind::Refused},
    };
    for (const auto& [url, kind] : cases) EXPECT_EQ(classify_window_url(url), kind) << url;
}

TEST(WindowOptions, ReadsThePageOptionsWithDefaults) {
    // The unknown key "extra" must not make the call fail.
    auto w = window_definition_from_options(
        "dm-abc", {{"url", "index.html?popout=dm&code=abc"}, {"title", "Ada"}, {"width", 420}, {"height", 640},
                   {"minWidth", 320}, {"decorations", false}, {"transparent", true}, {"alwaysOnTop", true},
                   {"skipTaskbar", true}, {"focus", false}, {"visible", false}, {"theme", "light"}, {"extra", 1}});
    ASSERT_TRUE(w.ok()) << w.error();
    EXPECT_EQ(w.value().label, "dm-abc");
    EXPECT_EQ(w.value().title, "Ada");
    EXPECT_EQ(w.value().width, 420);
    EXPECT_EQ(w.value().min_width, 320);
    // minHeight was not given, so it stays empty instead of turning into 0.
    EXPECT_FALSE(w.value().min_height.has_value());
    EXPECT_FALSE(w.value().decorations);
    EXPECT_TRUE(w.value().always_on_top);
    EXPECT_TRUE(w.value().skip_taskbar);
    EXPECT_FALSE(w.value().focus);
    EXPECT_FALSE(w.value().visible);
    EXPECT_EQ(w.value().theme, Theme::Light);
    // Throttling stays off unless asked for.
    EXPECT_FALSE(w.value().background_throttling);
    EXPECT_TRUE(window_definition_from_options("x", {{"url", "index.html"}, {"backgroundThrottling", "throttle"}})
                    .value()
                    .background_throttling);
}

TEST(WindowOptions, RefusesBadLabelsUrlsAndSizes) {
    // The label "main" passes is_valid_window_label, so its refusal has to come from
    // window_definition_from_options itself.
    const std::pair<const char*, nlohmann::json> cases[] = {
        {"bad label", {{"url", "index.html"}}},
        {"dm-x", {{"title", "no url"}}},
        {"dm-x", {{"url", "file:///etc/passwd"}}},
        {"dm-x", {{"url", "index.html"}, {"width", -1}}},
        {"dm-x", nlohmann::json::array()},
        // No page stands in for the main window.
        {"main", {{"url", "index.html"}}},
        // An option of another type is refused, not read as its default.
        {"dm-x", {{"url", 7}}},
        {"dm-x", {{"url", "index.html"}, {"width", "420"}}},
        {"dm-x", {{"url", "index.html"}, {"alwaysOnTop", "yes"}}},
        {"dm-x", {{"url", "index.html"}, {"theme", 1}}},
    };
    for (const auto& [label, options] : cases) EXPECT_FALSE(window_definition_from_options(label, options).ok()) << options;
    // A 0 is not read as false. The whole text is compared, so the option path, the command name
    // and the found type are all part of what callers see.
    EXPECT_EQ(window_definition_from_options("dm-x", {{"url", "index.html"}, {"visible", 0}}).error(),
              "invalid args `options.visible` for command `webview:create`: invalid type: integer `0`, expected a boolean");
}

TEST(WindowOptions, AnOptionLeftNullKeepsItsDefault) {
    auto w = window_definition_from_options("dm-x", {{"url", "index.html"}, {"title", nullptr}, {"width", nullptr},
                                                     {"visible", nullptr}, {"theme", nullptr}});
    ASSERT_TRUE(w.ok()) << w.error();
    // Compared with a default-constructed definition, so changing a default in the struct does not
    // break this test.
    const WindowDefinition defaults;
    EXPECT_EQ(w.value().title, defaults.title);
    EXPECT_EQ(w.value().width, defaults.width);
    EXPECT_EQ(w.value().visible, defaults.visible);
    EXPECT_FALSE(w.value().theme.has_value());
}

// Fractions are cut off, not rounded: 384.9 gives 384. An extent is held to 0..32767 and a
// coordinate to -32767..32767, so -20 becomes 0 as an extent but stays -20 as a coordinate.
// Infinities land on the nearest limit and NaN gives 0. The limits must apply before the cast,
// since converting NaN or an out-of-range double to int is undefined in C++.
TEST(WindowNumbers, AnyJsonNumberBecomesAnIntInRange) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        int extent, coordinate;
    } cases[] = {
        {384, 384, 384},
        {384.9, 384, 384},
        {0.5, 0, 0},
        {-20, 0, -20},
        {32767, 32767, 32767},
        {40000, 32767, 32767},
        {1e12, 32767, 32767},
        {-1e12, 0, -32767},
        {inf, 32767, 32767},
        {-inf, 0, -32767},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(window_extent(c.value), c.extent) << c.value;
        EXPECT_EQ(window_coordinate(c.value), c.coordinate) << c.value;
    }
}

}  // namespace
}  // namespace velmorin
