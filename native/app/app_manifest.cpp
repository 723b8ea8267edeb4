// The application manifest: product identity, the main window, and the window-access table.

#include <cstring>

#include "core/manifest.h"
#include "core/operations.h"

extern "C" const unsigned char velmorin_default_icon[];

namespace velmorin {
namespace {

std::vector<std::string> popout_patterns() {
    std::vector<std::string> patterns;
    for (const char* kind :
         {"addfriend", "auditlogs", "cam", "connections", "dm", "dmcall", "editprofile", "gift", "karaoke",
          "leaderboard", "members", "music", "ntt", "profile", "room", "roominvite", "rooms", "screen",
          "services", "settings", "subscriptions", "trivia", "viewers", "wallet"})
        patterns.push_back(std::string(kind) + "-*");
    return patterns;
}

template <typename... Names>
std::vector<std::string> names(Names... n) {
    return {std::string(n)...};
}

AccessTable window_access_table() {
    const std::vector<std::string> popouts = popout_patterns();
    std::vector<std::string> main_and_popouts{"main"};
    main_and_popouts.insert(main_and_popouts.end(), popouts.begin(), popouts.end());
    std::vector<std::string> everyone = main_and_popouts;
    everyone.push_back("toast-*");

    AccessTable table;
    // Queries, the event bus and close: every app window, toasts included.
    table.grant(everyone,
                names(ops::kAppName, ops::kAppVersion, ops::kAppIdentifier, ops::kEventEmit, ops::kEventEmitTo,
                      ops::kEventListen, ops::kEventUnlisten, ops::kWindowList, ops::kWindowIsVisible,
                      ops::kWindowIsFocused, ops::kWindowIsMinimized, ops::kWindowIsMaximized,
                      ops::kWindowIsFullscreen, ops::kWindowIsAlwaysOnTop, ops::kWindowOuterPosition,
                      ops::kWindowInnerPosition, ops::kWindowInnerSize, ops::kWindowOuterSize,
                      ops::kWindowScaleFactor, ops::kWindowTitle, ops::kWindowTheme, ops::kWindowCurrentMonitor,
                      ops::kWindowPrimaryMonitor, ops::kWindowAvailableMonitors, ops::kWindowCursorPosition,
                      ops::kWindowClose));
    table.grant(main_and_popouts,
                names(ops::kOpenerOpenUrl, ops::kOpenerRevealItem, ops::kWebviewCreate, ops::kWindowShow,
                      ops::kWindowHide, ops::kWindowMinimize, ops::kWindowUnminimize, ops::kWindowSetFocus,
                      ops::kWindowSetPosition, ops::kWindowSetSize, ops::kWindowSetAlwaysOnTop,
                      ops::kWindowSetTheme, ops::kWindowRequestUserAttention, ops::kWindowStartDragging));
    table.grant({"main"}, names(ops::kWindowCenter));
    table.grant(popouts, names(ops::kWindowDestroy, ops::kWindowMaximize, ops::kWindowUnmaximize,
                               ops::kWindowToggleMaximize, ops::kWindowSetFullscreen, ops::kWindowSetTitle,
                               ops::kWindowStartResizeDragging));
    return table;
}

WindowDefinition main_window_definition() {
    WindowDefinition w;
    w.label = "main";
    w.create = false;
    w.url = "index.html";
    w.center = true;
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
    for (const auto& document : documents)
        if (!document.script_digest.empty()) m.script_digests.emplace_back(document.script_digest);
    std::memcpy(m.default_icon.data(), velmorin_default_icon, m.default_icon.size());
    return m;
}

}  // namespace velmorin
