#pragma once
// Where a saved image goes and what it is called: the extension its media type gives, the file
// name taken from its URL, the numbered names that keep it from replacing another file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmorin {

inline constexpr std::string_view kUnsupportedImageUrlText = "Unsupported image URL";
inline constexpr std::string_view kUnknownPathText = "unknown path";

// The largest image that is saved; a larger body, announced or sent, stops the save.
inline constexpr std::uint64_t kMaxSavedImageBytes = std::uint64_t(256) << 20;

// The text for a body beyond `limit` bytes.
std::string image_too_large_text(std::uint64_t limit);

// The extension for the value of a response's first Content-Type header ("image/png; q=1" gives
// "png"), or none for a missing, unlisted or unreadable type.
std::optional<std::string> extension_for_media_type(std::optional<std::string_view> content_type);

// The file name for the URL text as received: its last path segment without query or fragment,
// kept to ASCII letters, digits, " ", "-", "." and "_", trimmed of blanks and then of dots;
// "image" when nothing is left; `extension` appended when the name has none.
std::string image_file_name(std::string_view url, const std::optional<std::string>& extension);

// The file name for a name a page suggests for a download: what follows its last "/" or backslash,
// kept and trimmed as an image's name is; "download" when nothing is left.
std::string download_file_name(std::string_view suggested);

// Candidate `n` for a file name: the name itself for 0, else "stem (n).ext" (or "stem (n)" when
// the name has no extension), where the extension follows the last ".".
std::string numbered_name(std::string_view name, std::uint64_t n);

// `name` inside `folder`, with one "/" between them.
std::string join_path(std::string_view folder, std::string_view name);

// The download folder named by the XDG user-dirs file `contents` (XDG_DOWNLOAD_DIR="$HOME/..."
// or an absolute path), or none when the file names none. The last valid line counts.
std::optional<std::string> download_dir_from_user_dirs(std::string_view contents, std::string_view home);

}  // namespace velmorin
