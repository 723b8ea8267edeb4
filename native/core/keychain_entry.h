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

// How a keychain operation failed: no keychain answered at all, or it answered with a failure.
enum class KeychainFailure { Unreachable, Failed };

// The error text of a keychain failure, carrying the keychain's own description.
std::string keychain_error_text(KeychainFailure failure, std::string_view description);

// The error text for a saved password whose bytes are not UTF-8 text.
inline constexpr std::string_view kSavedPasswordNotTextText = "The saved password is not valid UTF-8 text";

}  // namespace velmorin
