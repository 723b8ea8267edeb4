// A second instance for the login-lock tests: takes an account's lock the way the app does and
// holds it for as long as its standard input stays open.
//
//   velmorin_lock_holder USERNAME
//   velmorin_lock_holder --rounds USERNAME
//
// Waits until descriptor 3, the start signal, reaches its end (the test closes one pipe to start
// all its holders at once), acquires the lock of USERNAME in the application-data folder
// (XDG_DATA_HOME), writes "true", "false" or "error: TEXT" and a newline to standard output,
// then holds the lock until standard input reaches its end, and exits 0.
//
// With --rounds the same process races again and again, so a race test pays for no process
// start per round: each byte read from descriptor 3 starts a round (acquire, answer as above),
// each byte read from standard input ends it (release, answer "free"); the end of either input
// exits.

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "commands/login_lock.h"

namespace {

void read_to_end(int fd) {
    char buffer[64];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EINTR)) return;
    }
}

// One byte, or false at the end of the input.
bool read_byte(int fd) {
    char c;
    for (;;) {
        ssize_t n = ::read(fd, &c, 1);
        if (n == 1) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

void acquire_and_answer(velmorin::SessionLock& lock, const char* username) {
    auto taken = velmorin::acquire_login_lock(lock, username);
    if (taken) std::printf("%s\n", taken.value() ? "true" : "false");
    else std::printf("error: %s\n", taken.error().c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const bool rounds = argc == 3 && std::strcmp(argv[1], "--rounds") == 0;
    if (argc != 2 && !rounds) {
        std::fprintf(stderr, "usage: %s [--rounds] USERNAME\n", argv[0]);
        return 2;
    }
    const char* username = argv[argc - 1];
    velmorin::SessionLock lock;
    if (!rounds) {
        read_to_end(3);
        acquire_and_answer(lock, username);
        read_to_end(STDIN_FILENO);
        return 0;
    }
    for (;;) {
        // Between rounds the end of standard input also quits, so a test can stop its holders
        // without starting another round.
        pollfd wait[2] = {{3, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (::poll(wait, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return 1;
        }
        if (wait[1].revents || !read_byte(3)) return 0;
        acquire_and_answer(lock, username);
        if (!read_byte(STDIN_FILENO)) return 0;
        velmorin::release_login_lock(lock);
        std::printf("free\n");
        std::fflush(stdout);
    }
}
