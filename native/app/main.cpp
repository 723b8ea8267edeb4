/*
 * Runs the platform's start-up steps ahead of app_entry, which never returns to main.
 */
#include "app/run.h"
#include "platform/process_start.h"

int main() {
    velmorin::platform::ensure_standard_streams();
    velmorin::platform::ignore_sigpipe();
    velmorin::platform::refuse_session_bus_autolaunch();
    velmorin::platform::name_current_thread("main");
    velmorin::app_entry();
}
