#pragma once
// What the self-update decides from plain values: which URLs it fetches, what it names the image,
// the progress it reports, the paths and tool commands of an install, and the texts that report
// each outcome.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/bundle.h"

namespace velmorin {

inline constexpr std::string_view kInvalidUpdateUrlText = "Invalid update URL";
inline constexpr std::string_view kNotAnUpdateImageText =
    "This server hasn't published a macOS update yet \u2014 download it from the website.";
inline constexpr std::string_view kUpdateInProgressText =
    "An update is already being downloaded or installed \u2014 wait for it to finish.";
inline constexpr std::string_view kOutsideBundleText =
    "Running outside an .app bundle \u2014 install the update manually.";
inline constexpr std::string_view kTranslocatedText =
    "Velmorin is running from a temporary read-only copy (macOS App Translocation). Quit Velmorin, move it to "
    "your Applications folder, open it from there once, then try updating again.";
inline constexpr std::string_view kNoAppInImageText = "The update image contained no app.";
inline constexpr std::string_view kUnsignedAppText =
    "This copy of Velmorin isn't signed, so it can't check an update \u2014 download the update from the website.";

inline constexpr std::string_view kFallbackUpdateName = "Velmorin_Update.dmg";
inline constexpr std::string_view kUpdateProgressEvent = "update-download-progress";

std::string not_writable_text(std::string_view install_folder);
std::string mount_failed_text(std::string_view tool_error);
std::string copy_failed_text(std::string_view bundle, std::string_view tool_error);
std::string signature_refused_text(std::string_view reason);

// An update is fetched over https only; plain http only from this machine (127.0.0.1 or
// localhost), where nobody can change it on the way. The text is taken exactly as given.
bool is_update_url(std::string_view url);

// The name the image is stored under: the last segment of the URL's path, without query or
// fragment, as written; "Velmorin_Update.dmg" when that is empty.
std::string update_file_name(std::string_view url);

// Whether a file name's extension (the text after its last ".", none when that "." is the first
// character) is exactly `extension`.
bool has_extension(std::string_view name, std::string_view extension);

// Whole percent of `total`, truncated, computed as (downloaded / total) * 100 in doubles; -1 when
// the total is unknown (0).
std::int64_t progress_percent(std::uint64_t downloaded, std::uint64_t total);

// The payload of "update-download-progress".
nlohmann::ordered_json progress_payload(std::uint64_t downloaded, std::uint64_t total);

// The temporary folder: TMPDIR when set, else the per-user folder the system reports, else /tmp.
std::string temporary_folder(const std::optional<std::string>& tmpdir, const std::optional<std::string>& per_user);

// The paths an install of `bundle` works with.
struct InstallPaths {
    std::string bundle;
    std::string install_folder;  // where the bundle lies
    std::string probe;           // a short-lived file that tells whether the folder is writable
    std::string mount_point;     // where the image's volume appears
    std::string staging;         // the new app beside the old one until they are swapped
    bool operator==(const InstallPaths&) const = default;
};
InstallPaths install_paths(const std::string& bundle, std::string_view temporary_folder, std::int64_t pid);

// Whether the bundle runs from the system's read-only translocated copy.
bool is_translocated(std::string_view bundle);

// The tool commands of an install.
LaunchCommand mount_command(const std::string& mount_point, const std::string& image);
LaunchCommand copy_command(const std::string& from, const std::string& to);
LaunchCommand clear_quarantine_command(const std::string& bundle);
LaunchCommand unmount_command(const std::string& mount_point);

// The first readable entry (in listing order) whose name has the extension "app", joined to the
// mount point. Unreadable entries are none.
std::optional<std::string> find_app_in_dir(std::string_view mount_point,
                                           const std::vector<std::optional<std::string>>& entries);

// What a tool wrote to its standard error, as text: invalid UTF-8 replaced, Unicode white space
// trimmed at both ends.
std::string tool_error_output(std::string_view bytes);

}  // namespace velmorin
