#pragma once
// Windows that pages create: their labels, the pages they may show and their options.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/args.h"
#include "core/manifest.h"
#include "core/result.h"

namespace velmorin {

// The largest window size and the farthest window position passed to the window system: X11
// carries positions as 16-bit numbers, and no screen is larger.
inline constexpr int kMaxWindowExtent = 32767;

// A page's size or position, which may be any JSON number, as the int the window system takes:
// truncated, clamped to 0..kMaxWindowExtent (a size) or to ±kMaxWindowExtent (a position), and
// 0 for a value that is not a number, so no value is undefined behaviour on the way.
int window_extent(double value);
int window_coordinate(double value);

// Letters, digits, "-", "_", "/" and ":", at least one.
bool is_valid_window_label(std::string_view label);

enum class PageKind { App, Outside, Refused };

// An app page is a path of the app's own documents (no scheme). An outside page is https, or
// http on this machine's loopback; it gets no bridge. Anything else is refused.
PageKind classify_window_url(std::string_view url);

// The operation by which a page creates a window.
inline constexpr std::string_view kCreateWindowOperation = "webview:create";

// The definition of a window a page asks for; sizes are logical pixels. Unknown options are
// ignored, and options left out or null keep their defaults; an option of another type, a missing
// URL, a refused URL, a bad label or the label "main" is an error.
Result<WindowDefinition> window_definition_from_options(std::string_view label, const nlohmann::json& options);

}  // namespace velmorin
