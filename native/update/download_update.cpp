#include "update/download_update.h"

#include <fcntl.h>

#include <atomic>
#include <cerrno>

#include "core/image_names.h"
#include "core/os_error.h"
#include "core/update_rules.h"
#include "platform/files.h"
#include "platform/unique_fd.h"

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
    const std::string path = join_path(services.temporary_folder, name);
    platform::UniqueFd file;
    std::uint64_t downloaded = 0, total = 0;

    auto on_head = [&](const platform::HttpHead& head) -> Result<void> {
        // A redirect may not lead where the URL itself could not.
        if (!is_update_url(head.url)) return make_error(http_failure_text(HttpFailureKind::Redirect, head.url));
        if (!is_success_status(head.status)) return make_error(download_failed_text(head.status));
        total = head.content_length.value_or(0);
        file.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (!file) return os_error(errno);
        return {};
    };
    auto on_chunk = [&](std::string_view chunk) -> Result<void> {
        VELMORIN_TRY_VOID(platform::write_all(file.get(), chunk));
        downloaded += chunk.size();
        try {
            services.progress(progress_payload(downloaded, total));
        } catch (...) {  // a lost progress event never stops the download
        }
        return {};
    };
    if (auto failure = services.http.get(url, on_head, on_chunk)) return make_error(failure->text);
    file.reset();

    if (!has_extension(name, "dmg")) return make_error(std::string(kNotAnUpdateImageText));
    return services.install(path);
}

}  // namespace velmorin
