#pragma once
// Secrets removed from text the shell writes to its own logs.

#include <string>
#include <string_view>

namespace velmorin {

inline constexpr std::string_view kRedacted = "[redacted]";

// The text with every secret it carries replaced by "[redacted]": the value of a token, secret,
// password or wrap field, whether a URL's query or fragment ("#token=…", "access_token=…") or a
// JSON string ("\"token\":\"…\""), and the credential after "Bearer" or "Bot". Other text is
// unchanged.
std::string redact_secrets(std::string_view text);

// A URL as an error text may quote it: without its fragment, which pages use to hand over the
// session token, and with its query's secrets redacted.
std::string url_for_message(std::string_view url);

}  // namespace velmorin
