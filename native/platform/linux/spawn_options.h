#pragma once
// What every program this app starts gets: descriptors 0-2 only, no blocked signals, SIGPIPE at
// its default.

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

namespace velmorin::platform {

// Descriptors 0-2 as the actions set them; nothing else of this process reaches the child.
class FileActions {
public:
    FileActions() { ::posix_spawn_file_actions_init(&actions_); }
    void close_the_rest() { ::posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1); }
    ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

class Attributes {
public:
    // The child starts with no signal blocked and SIGPIPE at its default, whatever this process
    // and the calling thread have set.
    Attributes() {
        ::posix_spawnattr_init(&attributes_);
        sigset_t none, pipe;
        sigemptyset(&none);
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        ::posix_spawnattr_setsigmask(&attributes_, &none);
        ::posix_spawnattr_setsigdefault(&attributes_, &pipe);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~Attributes() { ::posix_spawnattr_destroy(&attributes_); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    posix_spawnattr_t* get() { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

}  // namespace velmorin::platform
