#include "core/keychain_entry.h"

namespace velmorin {

Result<KeychainEntry> open_keychain_entry(std::string_view username) {
    if (username.empty()) return make_error("Invalid keychain entry: the user name is empty");
    return KeychainEntry{std::string(kKeychainService), std::string(username)};
}

std::string keychain_error_text(KeychainFailure failure, std::string_view description) {
    const char* what = failure == KeychainFailure::Unreachable ? "The keychain could not be reached: "
                                                               : "The keychain failed: ";
    return what + std::string(description);
}

}  // namespace velmorin
