/*
 * Streams an HTTP body into a new file and hands back its path when the transfer succeeds. The
 * head callback checks the announced size and creates the file, which the chunk callback then
 * needs for writing. A failed request returns before keep() is reached, and PartialFile then
 * removes what was written.
 */
#include "platform/file_download.h"

#include <unistd.h>

#include <optional>

#include "platform/files.h"

namespace velmorin::platform {
namespace {

// The file being written, removed unless it was completed.
class PartialFile {
public:
    PartialFile() = default;
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;
    ~PartialFile() {
        created_.file.reset();
        if (!created_.path.empty() && !kept_) ::unlink(created_.path.c_str());
    }

    void take(CreatedFile created) { created_ = std::move(created); }
    int fd() const { return created_.file.get(); }
    // Closes the complete file and keeps it.
    std::string keep() {
        created_.file.reset();
        kept_ = true;
        return created_.path;
    }

private:
    CreatedFile created_;
    bool kept_ = false;
};

}  // namespace

Result<std::string> download_to_file(HttpClient& http, const std::string& url, const FileDownload& download) {
    PartialFile partial;
    std::uint64_t stored = 0, limit = download.max_bytes;
    std::optional<std::uint64_t> announced;
    const auto too_large = [&] { return Result<void>(make_error(download.too_large_text)); };

    auto on_head = [&](const HttpHead& head) -> Result<void> {
        announced = head.content_length;
        if (announced && *announced > download.max_bytes) return too_large();
        // The announced length becomes the tighter limit: with 300 announced and 1000 allowed, the
        // 301st byte is refused.
        if (announced) limit = *announced;
        VELMORIN_TRY(auto created, download.create(head));
        partial.take(std::move(created));
        return {};
    };
    // Counted before it is written: a lying or endless body stops at the limit, not after it.
    auto on_chunk = [&](std::string_view chunk) -> Result<void> {
        // stored does not exceed limit, so the subtraction cannot wrap, while adding the sizes
        // could overflow. With a limit of 300 and 250 stored, 50 more bytes pass and 51 do not.
        if (chunk.size() > limit - stored) return too_large();
        VELMORIN_TRY_VOID(write_all(partial.fd(), chunk));
        stored += chunk.size();
        if (download.stored) download.stored(stored, announced.value_or(0));
        return {};
    };
    if (auto failure = http.get(url, download.http, on_head, on_chunk)) return make_error(failure->text);
    return partial.keep();
}

}  // namespace velmorin::platform
