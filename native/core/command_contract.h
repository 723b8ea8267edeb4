#pragma once
// The commands pages call by name: which names exist and how each runs.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace velmorin {

enum class CommandRuns { AtOnce, Task };

struct CommandSpec {
    std::string_view name;
    CommandRuns runs;
};

inline constexpr std::array<CommandSpec, 16> kCommands{{
    {"quit_app", CommandRuns::AtOnce},
    {"os_perf_tier", CommandRuns::AtOnce},
    {"show_main_window", CommandRuns::AtOnce},
    {"default_server_url", CommandRuns::AtOnce},
    {"accessibility_trusted", CommandRuns::AtOnce},
    {"open_accessibility_settings", CommandRuns::AtOnce},
    {"confirm_quit", CommandRuns::Task},
    {"set_window_pinned", CommandRuns::AtOnce},
    {"acquire_login_lock", CommandRuns::AtOnce},
    {"release_login_lock", CommandRuns::AtOnce},
    {"get_saved_password", CommandRuns::AtOnce},
    {"save_saved_password", CommandRuns::AtOnce},
    {"delete_saved_password", CommandRuns::AtOnce},
    {"save_image_to_downloads", CommandRuns::Task},
    {"inject_input_event", CommandRuns::AtOnce},
    {"download_and_install_update", CommandRuns::Task},
}};

// The command with exactly this name (byte for byte, case-sensitive), if any.
constexpr std::optional<CommandSpec> find_command(std::string_view name) {
    for (const auto& command : kCommands)
        if (command.name == name) return command;
    return std::nullopt;
}

// The text a call of an unknown name is rejected with.
inline std::string command_not_found_text(std::string_view name) {
    return "Command " + std::string(name) + " not found";
}

}  // namespace velmorin
