/*
 * Names a saved-password item and words keychain failures, without calling any keychain.
 */
#include "core/keychain_entry.h"

namespace velmorin {

Result<KeychainEntry> open_keychain_entry(std::string_view username) {
    if (username.empty()) return make_error("Invalid keychain entry: the user name is empty");
    return KeychainEntry{std::string(kKeychainService), std::string(username)};
}

Error keychain_error(ErrorKind kind, std::string_view description) {
    // Any kind but Unreachable gets the second wording; the kind is passed on unchanged.
    const char* what = kind == ErrorKind::Unreachable ? "The keychain could not be reached: " : "The keychain failed: ";
    return make_error(what + std::string(description), kind);
}

}  // namespace velmorin
