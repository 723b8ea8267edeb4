#include "commands/save_image.h"

#include <unistd.h>

#include "core/image_names.h"
#include "core/utf8.h"
#include "platform/downloads.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace velmorin {
namespace {
// The first path in `folder` from candidate `n` on that nothing occupies; `n` is left at it.
std::string free_path(const std::string& folder, const std::string& name, std::uint64_t& n) {
    for (;; ++n) {
        std::string candidate = join_path(folder, numbered_name(name, n));
        if (!platform::path_exists(candidate)) return candidate;
    }
}
}  // namespace

Result<FreshFile> create_free_file(const std::string& folder, const std::string& name) {
    for (std::uint64_t n = 0;; ++n) {
        std::string path = free_path(folder, name, n);
        auto created = platform::create_new_file(path);
        if (created) return FreshFile{std::move(path), n, std::move(created).value()};
        if (created.error_kind() != ErrorKind::Exists) return std::move(created).failure();
    }
}

std::optional<std::string> downloads_or_home() {
    if (auto downloads = platform::downloads_dir()) return downloads;
    if (auto home = platform::home_dir()) return home.value();
    return std::nullopt;
}

Result<std::string> save_image_to_downloads(const std::string& url, const SaveImageServices& services) {
    if (!has_http_scheme(url)) return make_error(std::string(kUnsupportedImageUrlText));

    std::string target;
    platform::UniqueFd file;
    std::uint64_t written = 0;
    // Everything up to the file itself is decided on the response head; the body then goes
    // straight to the file, so a save holds one chunk in memory whatever the body's size.
    auto on_head = [&](const platform::HttpHead& head) -> Result<void> {
        if (!is_success_status(head.status)) return make_error(download_failed_text(head.status));
        if (head.content_length && *head.content_length > services.max_bytes)
            return make_error(image_too_large_text(services.max_bytes));
        const auto extension = extension_for_media_type(head.content_type);
        const std::string name = image_file_name(url, extension);
        auto destination = services.destination();
        if (!destination) return make_error(std::string(kUnknownPathText));
        VELMORIN_TRY_VOID(platform::create_dir_all(*destination));
        VELMORIN_TRY(auto fresh, create_free_file(*destination, name));
        target = std::move(fresh.path);
        file = std::move(fresh.fd);
        return {};
    };
    auto on_chunk = [&](std::string_view chunk) -> Result<void> {
        if (chunk.size() > services.max_bytes - written) return make_error(image_too_large_text(services.max_bytes));
        written += chunk.size();
        return platform::write_all(file.get(), chunk);
    };
    auto failure = services.http.get(url, on_head, on_chunk);
    file.reset();  // closed before it is removed or revealed
    if (failure) {
        // A save that fails leaves no partial file behind.
        if (!target.empty()) ::unlink(target.c_str());
        return make_error(failure->text);
    }

    if (auto canonical = platform::canonical_path(target)) services.reveal(*canonical);
    return utf8_lossy(target);
}

Result<Json> save_image_to_downloads_command(const CommandCall& call, AppHandle&) {
    VELMORIN_TRY(auto url, ArgReader(call.name, call.args).string("url"));
    auto http = platform::make_http_client();
    SaveImageServices services{*http, downloads_or_home, platform::reveal_in_file_manager, kMaxSavedImageBytes};
    VELMORIN_TRY(auto saved, save_image_to_downloads(url, services));
    return Json(saved);
}

}  // namespace velmorin
