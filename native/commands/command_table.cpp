#include "commands/command_table.h"

#include <array>

#include "commands/input_commands.h"
#include "commands/login_lock.h"
#include "commands/remote_control.h"
#include "commands/save_image.h"
#include "commands/saved_passwords.h"
#include "commands/small_commands.h"
#include "commands/update_command.h"
#include "commands/window_commands.h"

namespace velmorin {
namespace {

// Saved passwords reach the system's keychain; their tests hand in a fake one.
template <Result<Json> (*body)(const CommandCall&, platform::Keychain&)>
Result<Json> with_system_keychain(const CommandCall& call, AppHandle&) {
    return body(call, platform::system_keychain());
}

}  // namespace

std::span<const Command> commands() {
    using enum CommandRuns;
    static const std::array<Command, 17> table{{
        {"quit_app", AtOnce, quit_app},
        {"os_perf_tier", AtOnce, os_perf_tier},
        {"show_main_window", AtOnce, show_main_window},
        {"default_server_url", AtOnce, default_server_url_command},
        {"accessibility_trusted", AtOnce, accessibility_trusted},
        {"open_accessibility_settings", AtOnce, open_accessibility_settings},
        // Asked from the main thread, which the dialog answers without being held: no stalled
        // task can keep the question from being asked.
        {"confirm_quit", AtOnce, confirm_quit},
        {"set_window_pinned", AtOnce, set_window_pinned_command},
        {"acquire_login_lock", AtOnce, acquire_login_lock_command},
        {"release_login_lock", AtOnce, release_login_lock_command},
        // The keychain may wait on its unlock prompt; the windows do not wait with it.
        {"get_saved_password", Task, with_system_keychain<get_saved_password_command>},
        {"save_saved_password", Task, with_system_keychain<save_saved_password_command>},
        {"delete_saved_password", Task, with_system_keychain<delete_saved_password_command>},
        {"save_image_to_downloads", Task, save_image_to_downloads_command},
        {"inject_input_event", AtOnce, inject_input_event_command},
        {"set_remote_control_active", AtOnce, set_remote_control_active_command},
        {"download_and_install_update", Task, download_and_install_update_command},
    }};
    return table;
}

const Command* find_command(std::string_view name) {
    for (const Command& command : commands())
        if (command.name == name) return &command;
    return nullptr;
}

}  // namespace velmorin
