#pragma once
// Where the running app bundle is, found from the executable's path by its text alone.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmorin {

// Whether a path's last component has the extension "app": the text after its last "." is
// exactly "app" (case-sensitive), and a name whose only "." is its first character has none.
bool has_app_extension(std::string_view path);

// The path less its last component, or nothing when no parent is left.
std::optional<std::string> parent_path(std::string_view path);

// The first of the path itself and each parent in turn that has the extension "app".
std::optional<std::string> enclosing_app_bundle(std::string_view executable_path);

// A program start: the program's path and its arguments, each passed as one item.
struct LaunchCommand {
    std::string program;
    std::vector<std::string> args;
    bool operator==(const LaunchCommand&) const = default;
};

// Starts a new instance of the app in `bundle`.
LaunchCommand new_instance_command(const std::string& bundle);

}  // namespace velmorin
