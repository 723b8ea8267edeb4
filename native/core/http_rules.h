#pragma once
// What the commands that download over HTTP decide from a URL and a response, and how they word
// the failures of the HTTP client.

#include <string>
#include <string_view>

namespace velmorin {

// True when the URL text, exactly as given, begins with "https://" or "http://" (lower case).
bool has_http_scheme(std::string_view url);

// The reason phrase registered for a status code, or empty when it has none.
std::string_view canonical_reason(long status);

// "404 Not Found"; a code without a registered phrase gives "599 <unknown status code>".
std::string status_text(long status);

// True for the statuses 200 to 299.
bool is_success_status(long status);

// "Download failed (404 Not Found)".
std::string download_failed_text(long status);

// Where an HTTP request failed.
enum class HttpFailureKind {
    Builder,   // the client could not make a request of the URL
    Send,      // no response head arrived
    Redirect,  // following a redirect failed
    Body,      // the body broke off or could not be read
};

// The client's text for a failure at `url` (its normalised form): "builder error",
// "error sending request for url (...)", "error following redirect for url (...)",
// "error decoding response body for url (...)".
std::string http_failure_text(HttpFailureKind kind, std::string_view url);

}  // namespace velmorin
