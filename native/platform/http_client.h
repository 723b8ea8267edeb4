#pragma once
// HTTP GET with the body streamed chunk by chunk, so a download of any size holds one chunk in
// memory at a time.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/http_rules.h"
#include "core/result.h"

namespace velmorin::platform {

// The final response's head, after redirects.
struct HttpHead {
    long status = 0;
    // The value of the first Content-Type header, bytes as sent, without surrounding blanks.
    std::optional<std::string> content_type;
    // The body's length when the response announces it in advance.
    std::optional<std::uint64_t> content_length;
    // The response's URL in normalised form.
    std::string url;
};

struct HttpFailure {
    // None when a handler stopped the transfer; `text` is then the handler's own error.
    std::optional<HttpFailureKind> kind;
    std::string url;
    std::string text;
};

class HttpClient {
public:
    using HeadHandler = std::function<Result<void>(const HttpHead&)>;
    using ChunkHandler = std::function<Result<void>(std::string_view chunk)>;

    virtual ~HttpClient() = default;

    // One GET of `url`, following at most 10 redirects, with no header and no time limit of the
    // program's own. `on_head` runs once, before any chunk, also for an empty body; `on_chunk`
    // runs for each piece of the body in order. An error from either stops the transfer.
    // Answers none when the whole body has been handed over.
    virtual std::optional<HttpFailure> get(const std::string& url, const HeadHandler& on_head,
                                           const ChunkHandler& on_chunk) = 0;
};

// A client over libcurl; every get() is a fresh transfer.
std::unique_ptr<HttpClient> make_http_client();

}  // namespace velmorin::platform
