#include "core/image_names.h"

#include <array>
#include <utility>

namespace velmorin {
namespace {

bool allowed_in_file_name(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
           c == '.' || c == '_';
}

std::string_view trim(std::string_view text, std::string_view chars) {
    const auto first = text.find_first_not_of(chars);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(chars) - first + 1);
}

}  // namespace

std::optional<std::string> extension_for_media_type(std::optional<std::string_view> content_type) {
    if (!content_type) return std::nullopt;
    // A header value that is not plain visible ASCII cannot be read as text.
    for (unsigned char c : *content_type)
        if ((c < 0x20 || c > 0x7e) && c != '\t') return std::nullopt;
    std::string_view type = trim(content_type->substr(0, content_type->find(';')), " \t");
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kExtensions{{
        {"image/jpeg", "jpg"},
        {"image/png", "png"},
        {"image/gif", "gif"},
        {"image/webp", "webp"},
        {"image/bmp", "bmp"},
        {"image/svg+xml", "svg"},
    }};
    for (const auto& [media_type, extension] : kExtensions)
        if (type == media_type) return std::string(extension);
    return std::nullopt;
}

namespace {

// The allowed characters of `rest`, trimmed of blanks and then of dots; `fallback` when none is left.
std::string kept_name(std::string_view rest, std::string_view fallback) {
    std::string kept;
    for (char c : rest)
        if (allowed_in_file_name(c)) kept += c;
    // Blanks first, then dots: blanks that only the second trim uncovers stay.
    std::string name(trim(trim(kept, " "), "."));
    return name.empty() ? std::string(fallback) : name;
}

}  // namespace

std::string image_file_name(std::string_view url, const std::optional<std::string>& extension) {
    std::string_view rest = url.substr(0, url.find_first_of("?#"));
    // The last "/" is at least the second one of "scheme://", so a URL with nothing after its
    // host yields the host.
    if (auto slash = rest.rfind('/'); slash != std::string_view::npos) rest = rest.substr(slash + 1);
    std::string name = kept_name(rest, "image");
    if (name.find('.') == std::string::npos && extension) name += "." + *extension;
    return name;
}

std::string download_file_name(std::string_view suggested) {
    // A name from a page is never a path: only what follows its last separator counts.
    if (auto slash = suggested.find_last_of("/\\"); slash != std::string_view::npos) suggested = suggested.substr(slash + 1);
    return kept_name(suggested, "download");
}

std::string numbered_name(std::string_view name, std::uint64_t n) {
    if (n == 0) return std::string(name);
    const auto dot = name.rfind('.');
    std::string numbered(name.substr(0, dot));
    numbered += " (" + std::to_string(n) + ")";
    if (dot != std::string_view::npos) numbered += name.substr(dot);
    return numbered;
}

std::string image_too_large_text(std::uint64_t limit) {
    return "The image is larger than " + std::to_string(limit >> 20) + " MiB";
}

std::string join_path(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (path.empty() || path.back() != '/') path += '/';
    return path + std::string(name);
}

std::optional<std::string> download_dir_from_user_dirs(std::string_view contents, std::string_view home) {
    std::optional<std::string> found;
    while (!contents.empty()) {
        const auto end = contents.find('\n');
        std::string_view line = contents.substr(0, end);
        contents = end == std::string_view::npos ? std::string_view{} : contents.substr(end + 1);

        line = trim(line, " \t");
        if (!line.starts_with("XDG_DOWNLOAD_DIR")) continue;
        line = trim(line.substr(16), " \t");
        if (!line.starts_with('=')) continue;
        line = trim(line.substr(1), " \t");
        if (!line.starts_with('"')) continue;
        line.remove_prefix(1);

        std::string path;
        if (line.starts_with("$HOME")) {
            line.remove_prefix(5);
            if (!line.starts_with('/') && !line.starts_with('"')) continue;
            path = home;
        } else if (!line.starts_with('/')) {
            continue;  // only "$HOME/..." and absolute paths are valid
        }
        bool closed = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '"') {
                closed = true;
                break;
            }
            if (line[i] == '\\' && i + 1 < line.size()) ++i;
            path += line[i];
        }
        if (!closed) continue;
        // "$HOME" and "$HOME/" name the home folder itself.
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        found = path;
    }
    return found;
}

}  // namespace velmorin
