// A second instance for the login-lock tests: takes an account's lock the way the app does and
// holds it for as long as its standard input stays open.
//
//   velmorin_lock_holder USERNAME
//
// Waits until descriptor 3, the start signal, reaches its end (the test closes one pipe to start
// all its holders at once), acquires the lock of USERNAME in the application-data folder
// (XDG_DATA_HOME), writes "true", "false" or "error: TEXT" and a newline to standard output,
// then holds the lock until standard input reaches its end, and exits 0.

#include <errno.h>
#include <unistd.h>

#include <cstdio>

#include "commands/login_lock.h"

namespace {

void read_to_end(int fd) {
    char buffer[64];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EINTR)) return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s USERNAME\n", argv[0]);
        return 2;
    }
    read_to_end(3);

    velmorin::SessionLock lock;
    auto taken = velmorin::acquire_login_lock(lock, argv[1]);
    if (taken) std::printf("%s\n", taken.value() ? "true" : "false");
    else std::printf("error: %s\n", taken.error().c_str());
    std::fflush(stdout);

    read_to_end(STDIN_FILENO);
    return 0;
}
