#include "commands/save_image.h"

#include <new>

#include "core/image_names.h"
#include "core/utf8.h"
#include "platform/downloads.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace velmorin {
namespace {

// The first candidate from `n` on that nothing occupies.
std::string free_path(const std::string& folder, const std::string& name, std::uint64_t& n) {
    for (;; ++n) {
        std::string candidate = join_path(folder, numbered_name(name, n));
        if (!platform::path_exists(candidate)) return candidate;
    }
}

std::optional<std::string> downloads_or_home() {
    if (auto downloads = platform::downloads_dir()) return downloads;
    if (auto home = platform::home_dir()) return home.value();
    return std::nullopt;
}

}  // namespace

Result<std::string> save_image_to_downloads(const std::string& url, const SaveImageServices& services) {
    if (!has_http_scheme(url)) return make_error(std::string(kUnsupportedImageUrlText));

    std::string folder, name, target, final_url;
    std::uint64_t n = 0;
    std::string body;
    // Everything up to the choice of the name is decided on the response head, before the body.
    auto on_head = [&](const platform::HttpHead& head) -> Result<void> {
        if (!is_success_status(head.status)) return make_error(download_failed_text(head.status));
        final_url = head.url;
        const auto extension = extension_for_media_type(head.content_type);
        name = image_file_name(url, extension);
        auto destination = services.destination();
        if (!destination) return make_error(std::string(kUnknownPathText));
        folder = *destination;
        VELMORIN_TRY_VOID(platform::create_dir_all(folder));
        target = free_path(folder, name, n);
        return {};
    };
    auto on_chunk = [&](std::string_view chunk) -> Result<void> {
        try {
            body.append(chunk);
        } catch (const std::bad_alloc&) {  // a body larger than memory cannot be read whole
            return make_error(http_failure_text(HttpFailureKind::Body, final_url));
        }
        return {};
    };
    if (auto failure = services.http.get(url, on_head, on_chunk)) return make_error(failure->text);

    // The name was chosen before the body came; if something took it meanwhile, go on to the
    // next free one rather than touch what is there.
    auto created = platform::create_new_file(target);
    while (!created && created.error_kind() == ErrorKind::Exists) {
        ++n;
        target = free_path(folder, name, n);
        created = platform::create_new_file(target);
    }
    {
        VELMORIN_TRY(const platform::UniqueFd file, std::move(created));
        VELMORIN_TRY_VOID(platform::write_all(file.get(), body));
    }  // closed before it is revealed

    if (auto canonical = platform::canonical_path(target)) services.reveal(*canonical);
    return utf8_lossy(target);
}

Result<Json> save_image_to_downloads_command(const CommandCall& call, AppHandle&) {
    VELMORIN_TRY(auto url, ArgReader(call.name, call.args).string("url"));
    auto http = platform::make_http_client();
    SaveImageServices services{*http, downloads_or_home, platform::reveal_in_file_manager};
    VELMORIN_TRY(auto saved, save_image_to_downloads(url, services));
    return Json(saved);
}

}  // namespace velmorin
