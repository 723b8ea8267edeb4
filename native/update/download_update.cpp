#include "update/download_update.h"

#include <atomic>

#include "core/image_names.h"
#include "core/update_rules.h"
#include "platform/file_download.h"
#include "platform/files.h"
#include "platform/temp_folder.h"

namespace velmorin {
namespace {

// Held by the one update that runs: two would write the same file and swap the same bundle.
class UpdateSlot {
public:
    UpdateSlot() : held_(!busy().exchange(true)) {}
    ~UpdateSlot() {
        if (held_) busy().store(false);
    }
    UpdateSlot(const UpdateSlot&) = delete;
    UpdateSlot& operator=(const UpdateSlot&) = delete;
    bool held() const { return held_; }

private:
    static std::atomic<bool>& busy() {
        static std::atomic<bool> flag{false};
        return flag;
    }
    bool held_;
};

}  // namespace

Result<void> download_and_install_update(const std::string& url, const UpdateServices& services) {
    if (!is_update_url(url)) return make_error(std::string(kInvalidUpdateUrlText));
    UpdateSlot slot;
    if (!slot.held()) return make_error(std::string(kUpdateInProgressText));

    const std::string name = update_file_name(url);
    // Anything in the shared temporary folder may have been put there by someone else.
    VELMORIN_TRY(const auto folder, platform::PrivateFolder::create(services.temporary_folder, kUpdateFolderPrefix));
    ProgressThrottle throttle;
    std::uint64_t downloaded = 0, total = 0;
    const auto report = [&] {
        try {
            services.progress(progress_payload(downloaded, total));
        } catch (...) {  // a lost progress event never stops the download
        }
    };

    platform::FileDownload download;
    // Every URL the client requests, each redirect's included, is one an update may come from.
    download.http.allow_url = [](const std::string& at) { return is_update_url(at); };
    download.http.low_speed = services.low_speed;
    download.max_bytes = services.max_bytes;
    download.too_large_text = std::string(kUpdateTooLargeText);
    download.create = [&](const platform::HttpHead& head) -> Result<platform::CreatedFile> {
        if (!is_success_status(head.status)) return make_error(download_failed_text(head.status));
        const std::string path = join_path(folder.path(), name);
        VELMORIN_TRY(auto file, platform::create_new_file(path));
        return platform::CreatedFile{std::move(file), path};
    };
    download.stored = [&](std::uint64_t stored, std::uint64_t announced) {
        downloaded = stored;
        total = announced;
        if (throttle.report(services.now(), total != 0 && downloaded == total)) report();
    };
    auto stored = platform::download_to_file(services.http, url, download);
    // The page always learns how far the download came.
    if (throttle.report_end()) report();
    VELMORIN_TRY(const auto image, std::move(stored));

    if (!has_extension(name, "dmg")) return make_error(std::string(kNotAnUpdateImageText));
    return services.install(image, folder.path());
}

}  // namespace velmorin
