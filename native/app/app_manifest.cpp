// The application manifest: product identity, the main window, and the window-access table.

#include <cstring>

#include "core/manifest.h"

// Builds the one AppManifest value that describes the application. create_app_context fills in the
// identity and package data, adds the main window's definition and the access table, then takes
// over the documents, their script digests and the default icon. The access table pairs window
// label patterns with the operations granted to them, and the popout patterns feed several of its
// grants.
extern "C" const unsigned char velmorin_default_icon[];

namespace velmorin {
namespace {

// Each kind becomes a label pattern, so "dm" gives "dm-*". The dash keeps "room-*" apart from
// labels starting with "rooms-" or "roominvite-". A kind added here receives every grant made to
// popouts below, including those shared with the main window.
std::vector<std::string> popout_patterns() {
    std::vector<std::string> patterns;
    for (const char* kind :
         {"addfriend", "auditlogs", "cam", "connections", "dm", "dmcall", "editprofile", "gift", "karaoke",
          "leaderboard", "members", "music", "ntt", "profile", "room", "roominvite", "rooms", "screen",
          "services", "settings", "subscriptions", "trivia", "viewers", "wallet"})
        patterns.push_back(std::string(kind) + "-*");
    return patterns;
}

AccessTable window_access_table() {
    const std::vector<std::string> popouts = popout_patterns();
    std::vector<std::string> main_and_popouts{"main"};
    main_and_popouts.insert(main_and_popouts.end(), popouts.begin(), popouts.end());
    // Copied before the toast pattern is added, so main_and_popouts stays without toasts and the
    // later grants do not reach them.
    std::vector<std::string> everyone = main_and_popouts;
    everyone.push_back("toast-*");

    // Only operations the shell implements are granted.
    AccessTable table;
    // Queries and close: every app window, toasts included.
    table.grant(everyone, {"app:name", "app:version", "app:identifier", "window:list", "window:is_visible", "window:is_focused",
                           "window:is_minimized", "window:is_maximized", "window:is_fullscreen",
                           "window:is_always_on_top", "window:outer_position", "window:inner_position",
                           "window:inner_size", "window:outer_size", "window:scale_factor", "window:title",
                           "window:theme", "window:current_monitor", "window:primary_monitor",
                           "window:available_monitors", "window:cursor_position", "window:close"});
    // The event bus: toasts only show what their URL carries and hear nothing of the other windows.
    table.grant(main_and_popouts, {"event:emit", "event:emit_to", "event:listen", "event:unlisten"});
    table.grant(main_and_popouts,
                {"opener:open_url", "webview:create", "window:show", "window:hide", "window:minimize",
                 "window:unminimize", "window:set_focus", "window:set_position", "window:set_size",
                 "window:set_always_on_top", "window:set_theme", "window:request_user_attention",
                 "window:start_dragging"});
    // Grants add up across calls: "main" gets this on top of the two shared lists, but none of the
    // popout-only operations below, such as window:destroy.
    table.grant({"main"}, {"window:center"});
    // A room window's compact mode shrinks the window below its default minimum.
    table.grant({"room-*"}, {"window:set_min_size"});
    table.grant(popouts, {"window:destroy", "window:maximize", "window:unmaximize", "window:toggle_maximize",
                          "window:set_fullscreen", "window:set_title", "window:start_resize_dragging"});
    return table;
}

WindowDefinition main_window_definition() {
    WindowDefinition w;
    w.label = "main";
    // The definition is only registered here, with both create and visible off.
    w.create = false;
    w.url = "index.html";
    w.center = true;
    // bench/startup/bare_webview.cpp repeats this 384 by 488 frameless shape as its baseline, so a
    // change here must be made there too for the comparison to hold.
    w.width = 384;
    w.height = 488;
    w.min_width = 320;
    w.min_height = 400;
    w.resizable = false;
    w.maximizable = false;
    w.title = "Velmorin";
    w.transparent = true;
    w.visible = false;
    w.decorations = false;
    w.theme = Theme::Dark;
    w.shadow = false;
    w.background_throttling = false;
    return w;
}

}  // namespace

AppManifest create_app_context(DocumentTable documents) {
    AppManifest m;
    m.identity = {"Velmorin Native", VELMORIN_VERSION, "com.velmorin.native"};
    m.package = {"velmorin-native",
                 "Velmorin native desktop client",
                 {"Velmorin"},
                 "../dist",
                 {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                  "icons/icon.ico"}};
    m.windows.push_back(main_window_definition());
    m.access = window_access_table();
    m.documents = documents;
    // Documents with an empty digest add nothing to the list; the others keep the order of the
    // table.
    for (const auto& document : documents)
        if (!document.script_digest.empty()) m.script_digests.emplace_back(document.script_digest);
    // The icon array is declared without a length, so the compiler cannot check this copy: the
    // linked icon must hold at least as many bytes as default_icon.size() asks for.
    std::memcpy(m.default_icon.data(), velmorin_default_icon, m.default_icon.size());
    return m;
}

}  // namespace velmorin
