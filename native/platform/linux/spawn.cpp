#include "platform/spawn.h"

#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "core/os_error.h"
#include "platform/linux/spawn_options.h"

extern char** environ;

namespace velmorin::platform {

Result<pid_t> spawn_detached(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    // Nothing of this process but the standard streams reaches the child, so a new instance never
    // holds this one's sockets or lock files.
    FileActions actions;
    actions.close_the_rest();
    Attributes attributes;
    pid_t pid = 0;
    if (int rc = ::posix_spawnp(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(), environ); rc != 0)
        return os_error(rc);
    std::thread([pid] {
        while (::waitpid(pid, nullptr, 0) == -1 && errno == EINTR) {
        }
    }).detach();
    return pid;
}

}  // namespace velmorin::platform
