#include "platform/tool_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <system_error>
#include <thread>
#include <cerrno>
#include <vector>

#include "core/os_error.h"
#include "platform/process.h"
#include "platform/linux/spawn_options.h"
#include "platform/unique_fd.h"

extern char** environ;

namespace velmorin::platform {
namespace {

// A child that is always waited for: dropping it before its end waits for that end, so no
// zombie is left whatever path leaves the runner.
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {}
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid_ > 0) wait();
    }

    // The wait status.
    int wait() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) == -1 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_;
};

struct Pipe {
    UniqueFd read, write;
};

Result<Pipe> make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return os_error(errno);
    return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

std::vector<char*> argv_of(const std::string& program, const LaunchCommand& command) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& arg : command.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

Result<ToolOutcome> run_and_wait(const LaunchCommand& command) {
    const std::string program = resolve_program(command.program);
    std::vector<char*> argv = argv_of(program, command);

    VELMORIN_TRY(auto out, make_pipe());
    VELMORIN_TRY(auto err, make_pipe());

    FileActions actions;
    ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(actions.get(), out.write.get(), STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(actions.get(), err.write.get(), STDERR_FILENO);
    actions.close_the_rest();
    Attributes attributes;
    pid_t pid = 0;
    if (int rc = ::posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(), environ); rc != 0)
        return os_error(rc);
    Child child(pid);
    out.write.reset();
    err.write.reset();

    // Both streams are drained together, so a tool that fills one pipe never stalls on it.
    ToolOutcome outcome;
    std::array<pollfd, 2> fds{{{out.read.get(), POLLIN, 0}, {err.read.get(), POLLIN, 0}}};
    std::array<char, 16384> buffer;
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                fds[i].fd = -1;  // poll skips negative descriptors; the UniqueFd still closes it
                continue;
            }
            if (i == 1) outcome.error_output.append(buffer.data(), std::size_t(n));
        }
    }
    const int status = child.wait();
    outcome.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return outcome;
}

Result<void> start_alone(const LaunchCommand& command) {
    const std::string program = resolve_program(command.program);
    std::vector<char*> argv = argv_of(program, command);
    FileActions actions;
    actions.close_the_rest();
    Attributes attributes;
    pid_t pid = 0;
    if (int rc = ::posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(), environ); rc != 0)
        return os_error(rc);
    try {
        std::thread([pid] { Child(pid).wait(); }).detach();
    } catch (const std::system_error&) {
        // Without a reaper it stays a zombie until this process ends, which an update does next.
    }
    return {};
}

}  // namespace velmorin::platform
