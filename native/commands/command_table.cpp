#include "commands/command_table.h"

#include <map>

#include "commands/input_commands.h"
#include "commands/login_lock.h"
#include "commands/save_image.h"
#include "commands/saved_passwords.h"
#include "commands/small_commands.h"
#include "commands/update_command.h"
#include "commands/window_commands.h"

namespace velmorin {

const CommandBody* command_body(std::string_view name) {
    static const std::map<std::string_view, CommandBody> bodies{
        {"quit_app", quit_app},
        {"os_perf_tier", os_perf_tier},
        {"show_main_window", show_main_window},
        {"default_server_url", default_server_url_command},
        {"acquire_login_lock", acquire_login_lock_command},
        {"release_login_lock", release_login_lock_command},
        {"get_saved_password", [](const CommandCall& c, AppHandle&) { return get_saved_password_command(c, platform::system_keychain()); }},
        {"save_saved_password", [](const CommandCall& c, AppHandle&) { return save_saved_password_command(c, platform::system_keychain()); }},
        {"delete_saved_password", [](const CommandCall& c, AppHandle&) { return delete_saved_password_command(c, platform::system_keychain()); }},
        {"accessibility_trusted", accessibility_trusted},
        {"open_accessibility_settings", open_accessibility_settings},
        {"save_image_to_downloads", save_image_to_downloads_command},
        {"inject_input_event", inject_input_event_command},
        {"set_window_pinned", set_window_pinned_command},
        {"download_and_install_update", download_and_install_update_command},
    };
    auto it = bodies.find(name);
    return it == bodies.end() ? nullptr : &it->second;
}

const DeferredBody* deferred_command_body(std::string_view name) {
    static const std::map<std::string_view, DeferredBody> bodies{
        {"confirm_quit", confirm_quit},
    };
    auto it = bodies.find(name);
    return it == bodies.end() ? nullptr : &it->second;
}

}  // namespace velmorin
