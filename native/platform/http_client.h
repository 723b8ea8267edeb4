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

// A transfer that moves fewer than `bytes_per_second` for `seconds` in a row is stopped.
struct LowSpeedLimit {
    long bytes_per_second = 0;
    long seconds = 0;
};

struct HttpOptions {
    // Asked about every URL before it is requested: the first, and each redirect's target before
    // it is followed, in the client's normalised form (as it will be requested). A refusal stops
    // the transfer: for the first URL as a builder failure, for a redirect as a redirect failure.
    std::function<bool(const std::string& url)> allow_url;
    // None: no time limit of the program's own.
    std::optional<LowSpeedLimit> low_speed;
};

class HttpClient {
public:
    using HeadHandler = std::function<Result<void>(const HttpHead&)>;
    using ChunkHandler = std::function<Result<void>(std::string_view chunk)>;

    virtual ~HttpClient() = default;

    // One GET of `url`, following at most 10 redirects to http or https, with no header of the
    // program's own. A URL with a NUL or other control character is no URL (a builder failure).
    // `on_head` runs once, before any chunk, also for an empty body; `on_chunk` runs for each
    // piece of the body in order. An error from either stops the transfer. Answers none when
    // the whole body has been handed over.
    virtual std::optional<HttpFailure> get(const std::string& url, const HttpOptions& options, const HeadHandler& on_head,
                                           const ChunkHandler& on_chunk) = 0;
    std::optional<HttpFailure> get(const std::string& url, const HeadHandler& on_head, const ChunkHandler& on_chunk) {
        return get(url, HttpOptions{}, on_head, on_chunk);
    }
};

// A client over libcurl; every get() is a fresh transfer.
std::unique_ptr<HttpClient> make_http_client();

}  // namespace velmorin::platform
