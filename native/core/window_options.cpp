/*
 * Turns a page's request for a window into a checked definition or an error. The label is checked
 * first, then each option is read over the default already in the definition, and the first
 * failure ends the work. URLs are judged by their scheme and, for http, their host, both cut out
 * of the text without a full URL parse. The two number helpers stand apart from this path: the
 * definition keeps its sizes as the doubles that were read.
 */
#include "core/window_options.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/lifecycle_rules.h"

namespace velmorin {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // The parameter is an unsigned char because tolower is undefined for a negative char, which a
    // byte above 0x7F may be.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// The scheme of an absolute URL ("" when there is none), lower-cased.
std::string scheme_of(std::string_view url) {
    auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    auto scheme = url.substr(0, colon);
    if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return {};
    // A slash before the colon means the colon belongs to a path: "docs/a:b" has no scheme, while
    // "localhost:80" has the scheme "localhost".
    for (char c : scheme)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
    return lower(scheme);
}

std::string host_of(std::string_view url) {
    auto start = url.find("//");
    if (start == std::string_view::npos) return {};
    auto rest = url.substr(start + 2);
    auto end = rest.find_first_of("/?#");
    auto authority = rest.substr(0, end);
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
    // An IPv6 address has colons of its own, so it is cut after its bracket: "[::1]:8080" gives
    // "[::1]". Without a closing bracket, npos + 1 wraps to 0 and the host is empty.
    if (!authority.empty() && authority.front() == '[') return lower(authority.substr(0, authority.find(']') + 1));
    return lower(authority.substr(0, authority.find(':')));
}

// An option left out (or null) keeps its default; one of another type is refused.
template <typename T>
Result<void> read_option(const ArgReader& options, const char* key, T& into) {
    // The type of the target field picks the reader at compile time; a type that is neither bool
    // nor double is read as a string.
    if constexpr (std::is_same_v<T, bool>) {
        VELMORIN_TRY(auto value, options.optional_boolean(key));
        if (value) into = *value;
    } else if constexpr (std::is_same_v<T, double>) {
        VELMORIN_TRY(auto value, options.optional_number(key));
        if (value) into = *value;
    } else {
        VELMORIN_TRY(auto value, options.optional_string(key));
        if (value) into = std::move(*value);
    }
    return {};
}

}  // namespace

namespace {

int clamped(double value, double low) {
    // NaN has to go first: std::clamp would hand it back, and converting it to int is undefined.
    if (std::isnan(value)) return 0;
    // Clamping comes before the cast, since a double outside int's range has no defined
    // conversion. As a size, 12.9 gives 12, -5 gives 0 and 100000 gives 32767.
    return int(std::clamp(value, low, double(kMaxWindowExtent)));
}

}  // namespace

int window_extent(double value) { return clamped(value, 0); }

int window_coordinate(double value) { return clamped(value, -double(kMaxWindowExtent)); }

bool is_valid_window_label(std::string_view label) {
    // The empty label needs its own test because all_of is true for an empty range.
    return !label.empty() && std::all_of(label.begin(), label.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '_' || c == '/' || c == ':';
    });
}

PageKind classify_window_url(std::string_view url) {
    if (url.empty()) return PageKind::Refused;
    const std::string scheme = scheme_of(url);
    // "//host/page" has no scheme but still names another host, so it must not pass as an app
    // path.
    if (scheme.empty()) return url.substr(0, 2) == "//" ? PageKind::Refused : PageKind::App;
    if (scheme == "https") return PageKind::Outside;
    if (scheme == "http") {
        const std::string host = host_of(url);
        if (host == "127.0.0.1" || host == "localhost" || host == "[::1]") return PageKind::Outside;
    }
    return PageKind::Refused;
}

Result<WindowDefinition> window_definition_from_options(std::string_view label, const nlohmann::json& options) {
    if (!is_valid_window_label(label))
        return make_error("invalid window label `" + std::string(label) +
                          "`: only letters, digits, -, _, / and : are allowed");
    // The main window is the shell's alone: a page that got rid of it could not stand in for it.
    if (label == kMainLabel) return make_error("a page may not create the window labelled `main`");
    if (!options.is_object()) return make_error("window options must be an object");
    const ArgReader reader(kCreateWindowOperation, options, "options");
    WindowDefinition w;
    w.label = std::string(label);
    VELMORIN_TRY_VOID(read_option(reader, "url", w.url));
    if (classify_window_url(w.url) == PageKind::Refused)
        return make_error("a window may not show `" + w.url + "`");
    VELMORIN_TRY_VOID(read_option(reader, "title", w.title));
    VELMORIN_TRY_VOID(read_option(reader, "width", w.width));
    VELMORIN_TRY_VOID(read_option(reader, "height", w.height));
    double min_width = 0, min_height = 0;
    VELMORIN_TRY_VOID(read_option(reader, "minWidth", min_width));
    VELMORIN_TRY_VOID(read_option(reader, "minHeight", min_height));
    // Zero, which also stands for an option left out, and negative values set no minimum.
    if (min_width > 0) w.min_width = min_width;
    if (min_height > 0) w.min_height = min_height;
    VELMORIN_TRY_VOID(read_option(reader, "decorations", w.decorations));
    VELMORIN_TRY_VOID(read_option(reader, "transparent", w.transparent));
    VELMORIN_TRY_VOID(read_option(reader, "shadow", w.shadow));
    VELMORIN_TRY_VOID(read_option(reader, "resizable", w.resizable));
    VELMORIN_TRY_VOID(read_option(reader, "maximizable", w.maximizable));
    std::string theme;
    VELMORIN_TRY_VOID(read_option(reader, "theme", theme));
    // Any other text is no error and leaves the theme at its default.
    if (theme == "dark") w.theme = Theme::Dark;
    if (theme == "light") w.theme = Theme::Light;
    VELMORIN_TRY_VOID(read_option(reader, "center", w.center));
    VELMORIN_TRY_VOID(read_option(reader, "focus", w.focus));
    VELMORIN_TRY_VOID(read_option(reader, "alwaysOnTop", w.always_on_top));
    VELMORIN_TRY_VOID(read_option(reader, "skipTaskbar", w.skip_taskbar));
    VELMORIN_TRY_VOID(read_option(reader, "visible", w.visible));
    // Timers and media keep running in hidden windows unless the page asks otherwise.
    std::string throttling = "disabled";
    VELMORIN_TRY_VOID(read_option(reader, "backgroundThrottling", throttling));
    // Only the exact text "disabled" turns throttling off; any other string, even an unknown one,
    // turns it on.
    w.background_throttling = throttling != "disabled";
    // Tested on the final values, whether they came from the page or from the defaults.
    if (w.width <= 0 || w.height <= 0) return make_error("window width and height must be positive");
    return w;
}

}  // namespace velmorin
