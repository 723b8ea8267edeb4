/*
 * Fixes the exact strings that stand for built-in operations, each a prefix for its area, a colon
 * and a snake_case name. The constants are views over string literals, so they stay valid for the
 * whole run and can be stored or compared without copying. Being inline, they can be included from
 * many source files without clashing definitions. Pages send the strings themselves, so changing a
 * literal breaks the pages that use it, while renaming a constant affects only native code.
 */
#pragma once
// Names of the shell's built-in operations that pages call through the bridge. The access table
// grants them by window label; the shell refuses any name it does not know.

#include <string_view>

namespace velmorin::ops {

// App queries.
inline constexpr std::string_view kAppName = "app:name";
inline constexpr std::string_view kAppVersion = "app:version";
inline constexpr std::string_view kAppIdentifier = "app:identifier";

// Event bus.
inline constexpr std::string_view kEventEmit = "event:emit";
inline constexpr std::string_view kEventEmitTo = "event:emit_to";
inline constexpr std::string_view kEventListen = "event:listen";
inline constexpr std::string_view kEventUnlisten = "event:unlisten";

// Window queries.
inline constexpr std::string_view kWindowList = "window:list";
inline constexpr std::string_view kWindowIsVisible = "window:is_visible";
inline constexpr std::string_view kWindowIsFocused = "window:is_focused";
inline constexpr std::string_view kWindowIsMinimized = "window:is_minimized";
inline constexpr std::string_view kWindowIsMaximized = "window:is_maximized";
inline constexpr std::string_view kWindowIsFullscreen = "window:is_fullscreen";
inline constexpr std::string_view kWindowIsAlwaysOnTop = "window:is_always_on_top";
inline constexpr std::string_view kWindowOuterPosition = "window:outer_position";
inline constexpr std::string_view kWindowInnerPosition = "window:inner_position";
// Position and size each have an outer and an inner query, but only one setter, and the setter's
// name does not say which of the two it changes.
inline constexpr std::string_view kWindowInnerSize = "window:inner_size";
inline constexpr std::string_view kWindowOuterSize = "window:outer_size";
inline constexpr std::string_view kWindowScaleFactor = "window:scale_factor";
inline constexpr std::string_view kWindowTitle = "window:title";
inline constexpr std::string_view kWindowTheme = "window:theme";
inline constexpr std::string_view kWindowCurrentMonitor = "window:current_monitor";
inline constexpr std::string_view kWindowPrimaryMonitor = "window:primary_monitor";
inline constexpr std::string_view kWindowAvailableMonitors = "window:available_monitors";
inline constexpr std::string_view kWindowCursorPosition = "window:cursor_position";
// Grouped with the queries although it asks for an action; "window:destroy", among the changes, is
// a separate operation name.
inline constexpr std::string_view kWindowClose = "window:close";

// Window changes.
inline constexpr std::string_view kWindowShow = "window:show";
inline constexpr std::string_view kWindowHide = "window:hide";
inline constexpr std::string_view kWindowMinimize = "window:minimize";
inline constexpr std::string_view kWindowUnminimize = "window:unminimize";
inline constexpr std::string_view kWindowSetFocus = "window:set_focus";
inline constexpr std::string_view kWindowSetPosition = "window:set_position";
inline constexpr std::string_view kWindowSetSize = "window:set_size";
inline constexpr std::string_view kWindowSetAlwaysOnTop = "window:set_always_on_top";
inline constexpr std::string_view kWindowSetTheme = "window:set_theme";
inline constexpr std::string_view kWindowRequestUserAttention = "window:request_user_attention";
inline constexpr std::string_view kWindowStartDragging = "window:start_dragging";
inline constexpr std::string_view kWindowCenter = "window:center";
inline constexpr std::string_view kWindowDestroy = "window:destroy";
inline constexpr std::string_view kWindowMaximize = "window:maximize";
inline constexpr std::string_view kWindowUnmaximize = "window:unmaximize";
// A separate name from maximize and unmaximize, so a list of operations that should cover all
// three has to name all three.
inline constexpr std::string_view kWindowToggleMaximize = "window:toggle_maximize";
inline constexpr std::string_view kWindowSetFullscreen = "window:set_fullscreen";
inline constexpr std::string_view kWindowSetTitle = "window:set_title";
inline constexpr std::string_view kWindowStartResizeDragging = "window:start_resize_dragging";
// Known to the shell but granted to no window.
inline constexpr std::string_view kWindowSetBackgroundColor = "window:set_background_color";
// The note above on names granted to no window covers this one too.
inline constexpr std::string_view kWindowSetMinSize = "window:set_min_size";

// Web views and the URL opener.
inline constexpr std::string_view kWebviewCreate = "webview:create";
inline constexpr std::string_view kOpenerOpenUrl = "opener:open_url";
// The constant is shorter than its string, which ends in "_in_dir"; searching for the constant's
// words in snake_case does not find the whole name.
inline constexpr std::string_view kOpenerRevealItem = "opener:reveal_item_in_dir";

}  // namespace velmorin::ops
