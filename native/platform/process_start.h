#pragma once
#include <functional>
#include <string_view>

namespace velmorin::platform {

// Opens each of standard input, output and error that is not open on /dev/null (read and write),
// so later opens never land on descriptors 0-2. Aborts when /dev/null cannot be opened.
void ensure_standard_streams();

// Writes to a closed pipe or socket then fail with EPIPE instead of ending the process.
void ignore_sigpipe();

// The system's request to end (SIGTERM, as at logout or shutdown) calls `end` on a thread of its
// own instead of ending the process at once, so the app can end in order and keep what its pages
// stored. Call once.
void on_end_request(std::function<void()> end);

// Where the session has no D-Bus session bus (no DBUS_SESSION_BUS_ADDRESS, no bus socket in
// XDG_RUNTIME_DIR), says so in DBUS_SESSION_BUS_ADDRESS before any library looks: otherwise the
// first one to look starts a bus (dbus-launch) and services on it (a keyring) that outlive the app.
void refuse_session_bus_autolaunch();

// Whether this process has a session bus to reach; false after the refusal above.
bool session_bus_available();

// Names the calling thread (at most 15 bytes are kept by the system).
void name_current_thread(std::string_view name);

}  // namespace velmorin::platform
