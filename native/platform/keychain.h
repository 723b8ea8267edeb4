#pragma once
// A secure store of one secret per service and account: the system keychain, or a fake in tests.

#include <optional>
#include <string>
#include <string_view>

#include "core/keychain_entry.h"
#include "core/result.h"

namespace velmorin::platform {

// Every operation blocks the calling thread until the store answers. Failures are made with
// keychain_error(), whose kind and text say whether the store could be reached at all.
class Keychain {
public:
    virtual ~Keychain() = default;

    // The stored secret's bytes, or nothing when the entry has no item.
    virtual Result<std::optional<std::string>> find_secret(const KeychainEntry& entry) = 0;

    // Stores the secret (UTF-8 text), creating the entry's item or replacing its secret, so
    // that at most one item exists per entry.
    virtual Result<void> store_secret(const KeychainEntry& entry, std::string_view secret) = 0;

    // Removes the entry's item. An entry that has no item is no error.
    virtual Result<void> delete_secret(const KeychainEntry& entry) = 0;
};

// This machine's keychain, shared by the whole process: on Linux the Secret Service of the
// session bus (the login collection of gnome-keyring, KeePassXC, ...). Nothing is started until
// the first operation.
Keychain& system_keychain();

}  // namespace velmorin::platform
