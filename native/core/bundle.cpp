/*
 * Works on path text without touching the disk: starting at the executable, it strips one
 * component at a time until a name ends in ".app" or no parent is left.
 */
#include "core/bundle.h"

namespace velmorin {
namespace {

std::string_view last_component(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool has_app_extension(std::string_view path) {
    std::string_view name = last_component(path);
    auto dot = name.rfind('.');
    // A leading dot starts a hidden name, not an extension, so ".app" alone is no bundle.
    if (dot == std::string_view::npos || dot == 0) return false;
    return name.substr(dot + 1) == "app";
}

std::optional<std::string> parent_path(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    auto slash = path.rfind('/');
    // "/" must have no parent, or the upward walk would never end.
    if (slash == std::string_view::npos || path == "/") return std::nullopt;
    if (slash == 0) return std::string("/");
    return std::string(path.substr(0, slash));
}

std::optional<std::string> enclosing_app_bundle(std::string_view executable_path) {
    std::optional<std::string> candidate = std::string(executable_path);
    while (candidate && !candidate->empty()) {
        // "/A/X.app/Contents/MacOS/x" gives "/A/X.app" after three steps up.
        if (has_app_extension(*candidate)) return candidate;
        candidate = parent_path(*candidate);
    }
    return std::nullopt;
}

LaunchCommand new_instance_command(const std::string& bundle) { return {"/usr/bin/open", {"-n", bundle}}; }

}  // namespace velmorin
