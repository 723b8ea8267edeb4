/*
 * Sets up process-wide state: standard streams, signal handling, the session bus address and
 * thread names. A SIGTERM travels from the handler through a pipe to a waiting thread, which runs
 * the callback outside signal context. The two session bus functions share one marker address in
 * the environment, which the first writes and the second recognises as no bus.
 */
#include "platform/process_start.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace velmorin::platform {

void ensure_standard_streams() {
    // Going upwards matters: if 0 and 2 are closed, the first open yields 0 and the next yields 2.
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

// With the signal ignored, writing to a closed pipe or socket fails with EPIPE instead of ending
// the process.
void ignore_sigpipe() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
}

namespace {

// The handler may only write: the thread waiting on the pipe does the rest.
int end_request_pipe[2] = {-1, -1};

void note_end_request(int) {
    // write may change errno while the interrupted code is still about to read its own value.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(end_request_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

void on_end_request(std::function<void()> end) {
    if (::pipe2(end_request_pipe, O_CLOEXEC) != 0) return;
    // A burst of requests must never block the handler.
    ::fcntl(end_request_pipe[1], F_SETFL, O_NONBLOCK);
    // The thread takes one byte, calls `end` once and finishes, so repeated signals do not run it
    // again. It is detached, so whatever `end` captures must outlive this call.
    std::thread([end = std::move(end)] {
        name_current_thread("end-request");
        char byte = 0;
        while (::read(end_request_pipe[0], &byte, 1) != 1) {
            if (errno != EINTR) return;
        }
        end();
    }).detach();
    struct sigaction action {};
    action.sa_handler = note_end_request;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls that can be restarted resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

namespace {

// An address no library connects to or launches anything for.
constexpr const char* kNoSessionBus = "disabled:";

bool runtime_bus_socket_exists() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    struct stat info {};
    return ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace

// setenv is not safe while other threads read the environment, so this belongs before they start.
void refuse_session_bus_autolaunch() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if ((address && *address) || runtime_bus_socket_exists()) return;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", kNoSessionBus, 1);
}

bool session_bus_available() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return std::string_view(address) != kNoSessionBus;
    return runtime_bus_socket_exists();
}

// Linux allows 16 bytes including the terminator and refuses longer names, so the name is cut to
// 15 bytes.
void name_current_thread(std::string_view name) {
    std::string truncated(name.substr(0, 15));
    ::pthread_setname_np(::pthread_self(), truncated.c_str());
}

}  // namespace velmorin::platform
