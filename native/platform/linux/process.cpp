/*
 * Answers questions about the running process through /proc/self and launches other programs. A
 * launch first passes through resolve_program, which uses the executable's own location to swap a
 * known macOS tool path for the bundle's replacement.
 */
#include "platform/process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>

#include "core/os_error.h"
#include "platform/spawn.h"

namespace velmorin::platform {

Result<std::string> executable_path() {
    std::array<char, 4096> buffer{};
    // readlink adds no terminator, so the string is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n < 0) return os_error(errno);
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

bool process_has_open(const std::string& path) {
    std::error_code error;
    // The links in /proc/self/fd hold resolved paths, so the path must be resolved before
    // comparing.
    const auto file = std::filesystem::canonical(path, error);
    if (error) return false;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        // A descriptor may close between listing and reading; its link then reads as an empty
        // path, which matches nothing.
        std::error_code gone;
        if (std::filesystem::read_symlink(entry.path(), gone) == file) return true;
    }
    return false;
}

Result<void> start_detached(const LaunchCommand& command) {
    VELMORIN_TRY_VOID(spawn_detached(resolve_program(command.program), command.args));
    return {};
}

}  // namespace velmorin::platform
