#include "platform/process_start.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace velmorin::platform {

void ensure_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open() returns the lowest free descriptor, which is `fd` here since lower ones are open.
        int opened = ::open("/dev/null", O_RDWR);
        if (opened == -1) std::abort();
        if (opened != fd) {
            if (::dup2(opened, fd) == -1) std::abort();
            ::close(opened);
        }
    }
}

void ignore_sigpipe() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
}

void name_current_thread(std::string_view name) {
    std::string truncated(name.substr(0, 15));
    ::pthread_setname_np(::pthread_self(), truncated.c_str());
}

}  // namespace velmorin::platform
