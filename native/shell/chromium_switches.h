#pragma once
// The Chromium switches every window of the app runs with. The web engine reads them from its
// environment variable (switches on the command line are not passed on by this Qt version).

#include <cstdlib>
#include <string>

namespace velmorin {

inline constexpr const char* kChromiumSwitches =
    // Timers and media keep running in hidden or covered windows.
    "--disable-background-timer-throttling --disable-renderer-backgrounding "
    "--disable-backgrounding-occluded-windows "
    // All app pages share one renderer, so each further pop-out costs far less than the first.
    "--process-per-site";

// Adds the switches to whatever the environment already asks for; call before the application
// object exists.
inline void add_chromium_switches() {
    const char* existing = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const std::string flags =
        existing && *existing ? std::string(existing) + " " + kChromiumSwitches : std::string(kChromiumSwitches);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
}

}  // namespace velmorin
