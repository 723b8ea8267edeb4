#pragma once
// What the self-update decides from plain values: which URLs it fetches, what it names the image,
// the progress it reports, the paths and tool commands of an install, and the texts that report
// each outcome.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/bundle.h"
#include "core/install_system.h"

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
inline constexpr std::string_view kUpdateTooLargeText =
    "The update download was larger than expected, so it was stopped \u2014 download the update from the website.";

inline constexpr std::string_view kFallbackUpdateName = "Velmorin_Update.dmg";
inline constexpr std::string_view kUpdateProgressEvent = "update-download-progress";

std::string not_writable_text(std::string_view install_folder);
std::string mount_failed_text(std::string_view tool_error);
std::string copy_failed_text(std::string_view bundle, std::string_view tool_error);
std::string signature_refused_text(std::string_view reason);
std::string launch_failed_text(std::string_view tool_error);

// An update is fetched over https only; plain http only from this machine (127.0.0.1 or
// localhost), where nobody can change it on the way. The text is taken exactly as given, and one
// with a control character (a NUL or a line break, which an HTTP client may read differently) is
// refused.
bool is_update_url(std::string_view url);

// The largest update image accepted, whether or not the response announces its length.
inline constexpr std::uint64_t kMaxUpdateBytes = std::uint64_t(2) << 30;

// Lets through the first progress event, then at most one per interval, and always the last: a
// fast download would otherwise send one per chunk.
class ProgressThrottle {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kInterval = std::chrono::milliseconds(250);

    // Whether a chunk stored at `now` is reported; `last` when it completes the announced length.
    bool report(Clock::time_point now, bool last);
    // Whether the end of the body needs an event of its own: the last chunk stored was not reported.
    bool report_end() const { return pending_; }

private:
    std::optional<Clock::time_point> sent_;
    bool pending_ = false;
};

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

// The prefix of the private folder (mode 0700, made fresh with a random suffix in the temporary
// folder) that holds one update's image and mount point, and goes with it.
inline constexpr std::string_view kUpdateFolderPrefix = "velmorin-update-";

// The paths an install of `bundle` works with; `work_folder` is the update's private folder.
struct InstallPaths {
    std::string bundle;
    std::string install_folder;  // where the bundle lies
    std::string probe;           // a short-lived file that tells whether the folder is writable
    std::string mount_point;     // where the image's volume appears: made new, never reused
    std::string staging;         // the new app beside the old one until they are swapped
    bool operator==(const InstallPaths&) const = default;
};
InstallPaths install_paths(const std::string& bundle, std::string_view work_folder, std::int64_t pid);

// Whether the bundle runs from the system's read-only translocated copy.
bool is_translocated(std::string_view bundle);

// The tool commands of an install.
LaunchCommand mount_command(const std::string& mount_point, const std::string& image);
LaunchCommand copy_command(const std::string& from, const std::string& to);
LaunchCommand clear_quarantine_command(const std::string& bundle);
LaunchCommand unmount_command(const std::string& mount_point);

// The first readable entry (in listing order) that is a folder, not a link, and whose name has
// the extension "app", joined to the mount point. Unreadable entries are none.
std::optional<std::string> find_app_in_dir(std::string_view mount_point, const std::vector<std::optional<DirEntry>>& entries);

// What a tool wrote to its standard error, as text: invalid UTF-8 replaced, Unicode white space
// trimmed at both ends.
std::string tool_error_output(std::string_view bytes);

}  // namespace velmorin
