#pragma once
// Saved passwords: one keychain item per user name, under the app's service.

#include <string>
#include <string_view>

#include "core/bundle_identifier.h"
#include "core/result.h"

namespace velmorin {

// The service of every saved-password item.
inline constexpr std::string_view kKeychainService = kBundleIdentifier;

// The pair that names one item: the service and the user name exactly as given (not lower-cased,
// trimmed or cleaned).
struct KeychainEntry {
    std::string service;
    std::string account;
};

// The entry for a user name; an empty user name is refused before any keychain is touched.
Result<KeychainEntry> open_keychain_entry(std::string_view username);

// A keychain failure, worded with the keychain's own description: kind Unreachable when no
// keychain answered at all, Other when one answered with a failure.
Error keychain_error(ErrorKind kind, std::string_view description);

// The error text for a saved password whose bytes are not UTF-8 text.
inline constexpr std::string_view kSavedPasswordNotTextText = "The saved password is not valid UTF-8 text";

}  // namespace velmorin
