// The HTTP client over libcurl's easy interface.

#include <algorithm>
#include <cctype>
#include <exception>
#include <memory>

#include "platform/curl_library.h"
#include "platform/http_client.h"

namespace velmorin::platform {
namespace {

// The library, once get() has loaded it.
const CurlLibrary& curl() { return *curl_library().value(); }

struct CurlDeleter {
    void operator()(CURL* handle) const { curl().easy_cleanup(handle); }
    void operator()(CURLU* url) const { curl().url_cleanup(url); }
    void operator()(char* text) const { curl().free(text); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using CurlUrl = std::unique_ptr<CURLU, CurlDeleter>;
using CurlText = std::unique_ptr<char, CurlDeleter>;

constexpr long kMaxRedirects = 10;
// libcurl reads 16 KiB at a time by default: a large download then costs a read and a poll per
// 16 KiB. Reads of 512 KiB (one buffer per transfer) need a 32nd of them.
constexpr long kReadSize = 512 * 1024;

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

bool header_named(std::string_view line, std::string_view name) {
    if (line.size() <= name.size() || line[name.size()] != ':') return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return false;
    return true;
}

bool has_control_character(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

std::optional<std::string> url_text(CURLU* handle) {
    char* text = nullptr;
    if (curl().url_get(handle, CURLUPART_URL, &text, 0) != CURLUE_OK) return std::nullopt;
    CurlText owned(text);
    return std::string(text);
}

// The URL in the form libcurl requests it, or none when it cannot make a request of it. A NUL
// would end the text libcurl reads early: it would request another URL than the one checked.
std::optional<std::string> normalised_url(const std::string& url) {
    CurlUrl handle(curl().url());
    if (has_control_character(url) || !handle ||
        curl().url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_URLENCODE) != CURLUE_OK)
        return std::nullopt;
    return url_text(handle.get());
}

// A redirect's target: `location` taken relative to `from`, normalised; none when it is no URL.
std::optional<std::string> redirect_target(const std::string& from, std::string_view location) {
    CurlUrl handle(curl().url());
    const std::string text(location);
    if (has_control_character(location) || !handle || curl().url_set(handle.get(), CURLUPART_URL, from.c_str(), 0) != CURLUE_OK ||
        curl().url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_URLENCODE | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    return url_text(handle.get());
}

// One request: collects the head of each response, stops at the head of a redirect (which the
// client follows itself, once it has checked the target), hands a final head over before the
// body, and keeps the first error a handler returned.
class Transfer {
public:
    Transfer(CURL* curl, const HttpClient::HeadHandler& on_head, const HttpClient::ChunkHandler& on_chunk)
        : curl_(curl), on_head_(on_head), on_chunk_(on_chunk) {}

    static size_t header_callback(char* data, size_t size, size_t count, void* self) {
        // A short count stops the transfer: nothing of a redirect's body is read.
        return static_cast<Transfer*>(self)->header_line(std::string_view(data, size * count)) ? size * count : 0;
    }

    static size_t write_callback(char* data, size_t size, size_t count, void* self) {
        auto* transfer = static_cast<Transfer*>(self);
        return transfer->chunk(std::string_view(data, size * count)) ? size * count : 0;
    }

    // Hands the head over when it has not been yet; false when the handler refused it.
    bool deliver_head() {
        if (head_delivered_) return true;
        head_delivered_ = true;
        HttpHead head;
        curl().easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &head.status);
        head.content_type = content_type_;
        curl_off_t length = -1;
        if (curl().easy_getinfo(curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
            head.content_length = std::uint64_t(length);
        head.url = effective_url();
        head_url_ = head.url;
        return run([&] { return on_head_(head); });
    }

    std::string effective_url() const {
        char* url = nullptr;
        curl().easy_getinfo(curl_, CURLINFO_EFFECTIVE_URL, &url);
        return url ? url : "";
    }

    bool head_delivered() const { return head_delivered_; }
    // A final response's head ended.
    bool final_head_received() const { return head_complete_ && !redirect_; }
    // The Location of a redirect whose head ended.
    const std::optional<std::string>& redirect() const { return redirect_; }
    const std::string& head_url() const { return head_url_; }
    const std::optional<std::string>& handler_error() const { return handler_error_; }

private:
    // False at the end of a redirect's head.
    bool header_line(std::string_view line) {
        if (line.starts_with("HTTP/")) {  // a new response (after an interim 1xx)
            content_type_.reset();
            location_.reset();
            head_complete_ = false;
            const auto space = line.find(' ');
            const auto status = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1, 3);
            status_is_redirect_ = status.starts_with('3') && status != "304";
        } else if (line == "\r\n" || line == "\n") {
            head_complete_ = true;
            if (status_is_redirect_ && location_) {
                redirect_ = location_;
                return false;
            }
        } else if (header_named(line, "content-type")) {
            if (!content_type_) content_type_ = std::string(trim_blanks(line.substr(13)));
        } else if (header_named(line, "location")) {
            if (!location_) location_ = std::string(trim_blanks(line.substr(9)));
        }
        return true;
    }

    bool chunk(std::string_view data) {
        if (!deliver_head()) return false;
        return run([&] { return on_chunk_(data); });
    }

    // Runs a handler; its error (or exception, which must not unwind through libcurl) stops the
    // transfer.
    template <typename Handler>
    bool run(const Handler& handler) {
        try {
            if (auto result = handler(); !result) {
                handler_error_ = result.error();
                return false;
            }
            return true;
        } catch (const std::exception& error) {
            handler_error_ = error.what();
            return false;
        }
    }

    CURL* curl_;
    const HttpClient::HeadHandler& on_head_;
    const HttpClient::ChunkHandler& on_chunk_;
    std::optional<std::string> content_type_;
    std::optional<std::string> location_;
    std::optional<std::string> redirect_;
    bool head_complete_ = false;
    bool status_is_redirect_ = false;
    bool head_delivered_ = false;
    std::string head_url_;
    std::optional<std::string> handler_error_;
};

class CurlHttpClient final : public HttpClient {
public:
    std::optional<HttpFailure> get(const std::string& url, const HttpOptions& options, const HeadHandler& on_head,
                                   const ChunkHandler& on_chunk) override {
        if (auto library = curl_library(); !library)
            return HttpFailure{HttpFailureKind::Builder, url, http_failure_text(HttpFailureKind::Builder, url) + " (" + library.error() + ")"};
        auto normalised = normalised_url(url);
        CurlHandle handle(curl().easy_init());
        if (!normalised || !handle || (options.allow_url && !options.allow_url(*normalised)))
            return failure(HttpFailureKind::Builder, "");
        // Redirects are followed here rather than by libcurl, so that each target is checked
        // before anything is sent to it.
        std::string current = std::move(*normalised);
        for (long redirects = 0;; ++redirects) {
            Transfer transfer(handle.get(), on_head, on_chunk);
            const CURLcode code = perform(handle.get(), current, options, transfer);
            if (!transfer.redirect()) return outcome(code, transfer);
            if (redirects == kMaxRedirects) return failure(HttpFailureKind::Redirect, current);
            auto target = redirect_target(current, *transfer.redirect());
            if (!target) return failure(HttpFailureKind::Redirect, current);
            if (!has_http_scheme(*target) || (options.allow_url && !options.allow_url(*target)))
                return failure(HttpFailureKind::Redirect, *target);
            current = std::move(*target);
        }
    }

private:
    static HttpFailure failure(HttpFailureKind kind, std::string at) {
        return HttpFailure{kind, at, http_failure_text(kind, at)};
    }

    static CURLcode perform(CURL* c, const std::string& url, const HttpOptions& options, Transfer& transfer) {
        curl().easy_setopt(c, CURLOPT_URL, url.c_str());
        curl().easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        curl().easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        curl().easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // called from worker threads
        curl().easy_setopt(c, CURLOPT_BUFFERSIZE, kReadSize);
        if (options.low_speed) {
            curl().easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, options.low_speed->bytes_per_second);
            curl().easy_setopt(c, CURLOPT_LOW_SPEED_TIME, options.low_speed->seconds);
        }
        curl().easy_setopt(c, CURLOPT_HEADERFUNCTION, &Transfer::header_callback);
        curl().easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
        curl().easy_setopt(c, CURLOPT_WRITEFUNCTION, &Transfer::write_callback);
        curl().easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
        return curl().easy_perform(c);
    }

    // What a request that ended at a final response (or at none) answers.
    static std::optional<HttpFailure> outcome(CURLcode code, Transfer& transfer) {
        if (code == CURLE_OK) {
            if (!transfer.deliver_head()) return HttpFailure{std::nullopt, transfer.head_url(), *transfer.handler_error()};
            return std::nullopt;
        }
        if (auto stopped = transfer.handler_error()) return HttpFailure{std::nullopt, transfer.head_url(), *stopped};

        // The head arrived but the body broke off (or stalled), perhaps before its first byte:
        // the head is still judged first, as it would have been had the body come.
        if (transfer.head_delivered() || transfer.final_head_received()) {
            if (!transfer.deliver_head()) return HttpFailure{std::nullopt, transfer.head_url(), *transfer.handler_error()};
            return failure(HttpFailureKind::Body, transfer.head_url());
        }
        return failure(HttpFailureKind::Send, transfer.effective_url());
    }
};

}  // namespace

std::unique_ptr<HttpClient> make_http_client() { return std::make_unique<CurlHttpClient>(); }

}  // namespace velmorin::platform
