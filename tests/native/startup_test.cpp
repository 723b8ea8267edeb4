#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <string>
#include <vector>

#include "app/registrations.h"
#include "app/run.h"
#include "core/os_error.h"
#include "platform/process_start.h"
#include "platform/thread.h"

namespace velmorin {
namespace {

// Records what `run` registers, in order.
struct RecordingBuilder {
    std::vector<std::string> steps;
    RecordingBuilder& plugin(Facility f) {
        steps.push_back(f == Facility::UrlOpener ? "plugin:url-opener" : "plugin:native-dialog");
        return *this;
    }
    template <typename T>
    RecordingBuilder& manage(std::shared_ptr<T> state) {
        if constexpr (std::is_same_v<T, SessionLock>) {
            EXPECT_FALSE(state->held.has_value());
            steps.push_back("manage:SessionLock");
        } else if constexpr (std::is_same_v<T, PinnedWindows>) {
            EXPECT_TRUE(state->labels.empty());
            steps.push_back("manage:PinnedWindows");
        } else {
            static_assert(std::is_same_v<T, RemoteControlSessions>);
            steps.push_back("manage:RemoteControlSessions");
        }
        return *this;
    }
    template <typename F>
    RecordingBuilder& invoke_handler(F) { steps.push_back("invoke-handler"); return *this; }
    template <typename F>
    RecordingBuilder& on_window_event(F) { steps.push_back("window-event-handler"); return *this; }
    template <typename F>
    RecordingBuilder& setup(F) { steps.push_back("setup"); return *this; }
};

TEST(Startup, RegistrationsComeInTheirOrder) {
    RecordingBuilder builder;
    register_all(builder);
    EXPECT_EQ(builder.steps, (std::vector<std::string>{"plugin:url-opener", "plugin:native-dialog",
                                                       "manage:SessionLock", "manage:PinnedWindows",
                                                       "manage:RemoteControlSessions",
                                                       "invoke-handler", "window-event-handler", "setup"}));
}

TEST(Startup, ContextThreadHasItsNameAndAnEightMebibyteStack) {
    std::size_t stack = 0;
    char name[16] = {};
    auto result = platform::run_on_thread_and_join(kContextThreadName, kContextThreadStack, [&] {
        pthread_attr_t attr;
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
        pthread_getname_np(pthread_self(), name, sizeof name);
    });
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_GE(stack, 8u * 1024 * 1024);
    EXPECT_STREQ(name, "gen-app-context");
}

TEST(Startup, AThreadThatCannotBeCreatedIsAnErrorWithTheSystemText) {
    bool ran = false;
    // No machine maps a stack this large.
    auto result = platform::run_on_thread_and_join("huge", std::size_t(1) << 50, [&] { ran = true; });
    ASSERT_FALSE(result.ok());
    EXPECT_FALSE(ran);
    EXPECT_NE(result.error().find(" (os error "), std::string::npos) << result.error();
}

TEST(OsErrorText, DescriptionThenCode) {
    EXPECT_EQ(os_error_text(2), "No such file or directory (os error 2)");
    EXPECT_EQ(os_error_text(13), "Permission denied (os error 13)");
}

std::string fd_target(int fd) {
    char buffer[PATH_MAX] = {};
    ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
}

TEST(ProcessStart, ClosedStandardStreamsAreReopenedOnDevNull) {
    // In a child, so the test runner's own streams stay as they are.
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        int out = fcntl(report[1], F_DUPFD_CLOEXEC, 10);
        ::close(0);
        ::close(2);
        platform::ensure_standard_streams();
        std::string seen = fd_target(0) + "|" + fd_target(2);
        (void)!::write(out, seen.data(), seen.size());
        _exit(0);
    }
    ::close(report[1]);
    char buffer[512] = {};
    ssize_t n = read(report[0], buffer, sizeof buffer);
    ::close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(std::string(buffer, std::size_t(std::max<ssize_t>(n, 0))), "/dev/null|/dev/null");
}

TEST(ProcessStart, AWriteToAClosedPipeFailsInsteadOfKillingTheProcess) {
    platform::ignore_sigpipe();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ::close(fds[0]);
    errno = 0;
    EXPECT_EQ(::write(fds[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    ::close(fds[1]);
}

struct Outcome {
    int status;
    std::string err;
};

// Runs the app binary with the given environment changes and its stdout closed.
Outcome run_binary(const std::vector<std::string>& unset, const std::vector<std::string>& set) {
    int err_pipe[2];
    if (pipe(err_pipe) != 0) return {-1, "pipe"};
    pid_t child = fork();
    if (child == 0) {
        ::dup2(err_pipe[1], 2);
        ::close(err_pipe[0]);
        ::close(err_pipe[1]);
        ::close(1);
        for (const auto& name : unset) unsetenv(name.c_str());
        for (const auto& assignment : set) putenv(const_cast<char*>(assignment.c_str()));
        execl(VELMORIN_BINARY, VELMORIN_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(err_pipe[1]);
    std::string err;
    char buffer[4096];
    ssize_t n;
    while ((n = read(err_pipe[0], buffer, sizeof buffer)) > 0) err.append(buffer, std::size_t(n));
    ::close(err_pipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return {status, err};
}

TEST(StartupBinary, ABuildFailureAbortsWithTheBuildErrorBeforeAnyWindow) {
    const std::string home = "HOME=" + std::string(testing::TempDir());
    auto outcome = run_binary({"DISPLAY", "WAYLAND_DISPLAY"}, {"QT_QPA_PLATFORM=xcb", home});
    ASSERT_TRUE(WIFSIGNALED(outcome.status)) << outcome.err;
    EXPECT_EQ(WTERMSIG(outcome.status), SIGABRT);
    EXPECT_NE(outcome.err.find("error while building Velmorin Native: "), std::string::npos) << outcome.err;
}

}  // namespace
}  // namespace velmorin
