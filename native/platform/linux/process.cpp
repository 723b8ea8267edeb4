#include "platform/process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <thread>
#include <vector>

#include "core/os_error.h"

extern char** environ;

namespace velmorin::platform {

Result<std::string> executable_path() {
    std::array<char, 4096> buffer{};
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n < 0) return make_error(os_error_text(errno));
    return std::string(buffer.data(), std::size_t(n));
}

std::string resolve_program(const std::string& program) {
    static constexpr std::array<const char*, 4> kMacTools{"/usr/bin/open", "/usr/bin/hdiutil", "/usr/bin/ditto",
                                                          "/usr/bin/xattr"};
    bool mac_tool = false;
    for (const char* tool : kMacTools) mac_tool = mac_tool || program == tool;
    if (!mac_tool) return program;
    auto exe = executable_path();
    if (!exe) return program;
    // <bundle>/Contents/MacOS/<exe> -> <bundle>/Contents/Resources/stand-ins/<tool>
    auto macos_dir = parent_path(exe.value());
    auto contents = macos_dir ? parent_path(*macos_dir) : std::nullopt;
    if (!contents) return program;
    std::string stand_in = *contents + "/Resources/stand-ins/" + program.substr(program.rfind('/') + 1);
    struct stat info {};
    return ::stat(stand_in.c_str(), &info) == 0 ? stand_in : program;
}

Result<void> start_detached(const LaunchCommand& command) {
    const std::string program = resolve_program(command.program);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : command.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) return make_error(os_error_text(rc));
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return {};
}

}  // namespace velmorin::platform
