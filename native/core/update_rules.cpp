#include "core/update_rules.h"

#include <algorithm>
#include <array>

#include "core/image_names.h"
#include "core/utf8.h"

namespace velmorin {
namespace {

bool equals_ascii_folded(std::string_view text, std::string_view lower) {
    return std::equal(text.begin(), text.end(), lower.begin(), lower.end(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
    });
}

// The host of an "http://" URL is 127.0.0.1 or localhost, with at most a numeric port.
bool is_loopback_http(std::string_view url) {
    std::string_view authority = url.substr(7);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // Userinfo ("user@") names no host; the host follows the last "@".
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority.substr(0, authority.find(':'));
    if (host.size() < authority.size()) {
        std::string_view port = authority.substr(host.size() + 1);
        if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    }
    return host == "127.0.0.1" || equals_ascii_folded(host, "localhost");
}

// Decodes one UTF-8 scalar at the front of `text` (well-formed input), with its length.
std::pair<char32_t, std::size_t> front_scalar(std::string_view text) {
    const auto b = [&](std::size_t i) { return char32_t(static_cast<unsigned char>(text[i])); };
    if (b(0) < 0x80) return {b(0), 1};
    if (b(0) < 0xE0) return {((b(0) & 0x1F) << 6) | (b(1) & 0x3F), 2};
    if (b(0) < 0xF0) return {((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F), 3};
    return {((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F), 4};
}

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string not_writable_text(std::string_view install_folder) {
    return "Velmorin can't write to where it's installed (" + utf8_lossy(install_folder) +
           ") \u2014 the location is read-only, or updating it needs an administrator. Move Velmorin to your "
           "Applications folder and open it from there, or download the update from the website.";
}

std::string mount_failed_text(std::string_view tool_error) {
    return "Couldn't open the update image: " + std::string(tool_error);
}

std::string copy_failed_text(std::string_view bundle, std::string_view tool_error) {
    return "Couldn't write the update to " + utf8_lossy(bundle) + " \u2014 " + std::string(tool_error);
}

std::string signature_refused_text(std::string_view reason) {
    return "The update failed its signature check (" + std::string(reason) +
           ") \u2014 it was not installed. Download the update from the website.";
}

std::string launch_failed_text(std::string_view tool_error) {
    return "The new version could not be started (" + std::string(tool_error) +
           "), so the version you had was put back \u2014 download the update from the website.";
}

bool is_update_url(std::string_view url) {
    if (std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return false;
    if (url.starts_with("https://")) return true;
    return url.starts_with("http://") && is_loopback_http(url);
}

std::string update_file_name(std::string_view url) {
    std::string_view path = url.substr(0, url.find_first_of("?#"));
    std::string_view name = path.substr(path.rfind('/') + 1);
    return name.empty() ? std::string(kFallbackUpdateName) : std::string(name);
}

bool has_extension(std::string_view name, std::string_view extension) {
    const auto dot = name.rfind('.');
    return dot != std::string_view::npos && dot != 0 && name.substr(dot + 1) == extension;
}

std::int64_t progress_percent(std::uint64_t downloaded, std::uint64_t total) {
    if (total == 0) return -1;
    // The quotient is rounded before it is scaled, so 29 of 100 gives 28: pages see the same
    // numbers on every platform.
    const double quotient = static_cast<double>(downloaded) / static_cast<double>(total);
    return static_cast<std::int64_t>(quotient * 100.0);
}

nlohmann::ordered_json progress_payload(std::uint64_t downloaded, std::uint64_t total) {
    // Pages see the members in this order.
    return {{"downloaded", downloaded}, {"total", total}, {"percent", progress_percent(downloaded, total)}};
}

bool ProgressThrottle::report(Clock::time_point now, bool last) {
    if (last || !sent_ || now - *sent_ >= kInterval) {
        sent_ = now;
        pending_ = false;
        return true;
    }
    pending_ = true;
    return false;
}

std::string temporary_folder(const std::optional<std::string>& tmpdir, const std::optional<std::string>& per_user) {
    if (tmpdir) return *tmpdir;
    if (per_user) return *per_user;
    return "/tmp";
}

InstallPaths install_paths(const std::string& bundle, std::string_view work_folder, std::int64_t pid) {
    const std::string id = std::to_string(pid);
    // A bundle always has a parent: its path ends in a name with the extension "app".
    const std::string folder = parent_path(bundle).value_or(".");
    return {
        bundle,
        folder,
        join_path(folder, ".velmorin-update-probe-" + id),
        join_path(work_folder, "volume"),
        join_path(folder, ".velmorin-update-staging-" + id),
    };
}

bool is_translocated(std::string_view bundle) { return bundle.find("/AppTranslocation/") != std::string_view::npos; }

LaunchCommand mount_command(const std::string& mount_point, const std::string& image) {
    // The image's checksum is verified by the tool: a damaged or altered download never mounts.
    return {"/usr/bin/hdiutil", {"attach", "-nobrowse", "-noautoopen", "-mountpoint", mount_point, image}};
}

LaunchCommand copy_command(const std::string& from, const std::string& to) { return {"/usr/bin/ditto", {from, to}}; }

LaunchCommand clear_quarantine_command(const std::string& bundle) {
    return {"/usr/bin/xattr", {"-dr", "com.apple.quarantine", bundle}};
}

LaunchCommand unmount_command(const std::string& mount_point) {
    return {"/usr/bin/hdiutil", {"detach", mount_point, "-force"}};
}

std::optional<std::string> find_app_in_dir(std::string_view mount_point, const std::vector<std::optional<DirEntry>>& entries) {
    // A link named like an app could lead anywhere, the installed app included.
    for (const auto& entry : entries)
        if (entry && entry->is_directory && has_app_extension(entry->name)) return join_path(mount_point, entry->name);
    return std::nullopt;
}

std::string tool_error_output(std::string_view bytes) {
    const std::string text = utf8_lossy(bytes);
    std::size_t begin = 0, end = text.size();
    while (begin < end) {
        auto [c, length] = front_scalar(std::string_view(text).substr(begin));
        if (!is_white_space(c)) break;
        begin += length;
    }
    while (end > begin) {
        std::size_t start = end - 1;  // back up to the first byte of the last scalar
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        if (!is_white_space(front_scalar(std::string_view(text).substr(start)).first)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

}  // namespace velmorin
