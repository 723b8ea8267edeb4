#pragma once
// A GET whose body goes straight into a new file, with a size limit: only one chunk is ever in
// memory, and a body that breaks off or grows too large leaves no file behind.

#include <cstdint>
#include <functional>
#include <string>

#include "core/result.h"
#include "platform/http_client.h"
#include "platform/unique_fd.h"

namespace velmorin::platform {

// The file a download stores into, open for writing, and its path.
struct CreatedFile {
    UniqueFd file;
    std::string path;
};

struct FileDownload {
    HttpOptions http;
    // The most bytes stored. A response that announces more is refused at its head; one that
    // announces nothing is stopped when its body passes this.
    std::uint64_t max_bytes = 0;
    // The failure text of a body larger than its announced length or than `max_bytes`.
    std::string too_large_text;
    // Judges the final response's head and creates the file (a new one, not through a link;
    // files.h's create_new_file); its error stops the download with nothing stored.
    std::function<Result<CreatedFile>(const HttpHead&)> create;
    // After each stored chunk: the bytes stored so far, and the announced length (0 for none).
    std::function<void(std::uint64_t stored, std::uint64_t total)> stored;
};

// Downloads `url` into the file `create` makes, never past the announced length. Answers the
// complete file's path; on every failure the file (when made) is removed and the failure text
// is the HTTP client's, a handler's or `too_large_text`.
Result<std::string> download_to_file(HttpClient& http, const std::string& url, const FileDownload& download);

}  // namespace velmorin::platform
