#pragma once
// Saved passwords: one keychain item per user name, read, saved and deleted on every call with
// no copy kept here.

#include <optional>
#include <string>
#include <string_view>

#include "commands/command_call.h"
#include "platform/keychain.h"

namespace velmorin {

// The password saved for `username`, or nothing when none is saved.
Result<std::optional<std::string>> get_saved_password(platform::Keychain& keychain, std::string_view username);
// Saves the password for `username`, replacing the one saved before.
Result<void> save_saved_password(platform::Keychain& keychain, std::string_view username, std::string_view password);
// Deletes the password saved for `username`; none saved is no error.
Result<void> delete_saved_password(platform::Keychain& keychain, std::string_view username);

Result<Json> get_saved_password_command(const CommandCall& call, platform::Keychain& keychain);
Result<Json> save_saved_password_command(const CommandCall& call, platform::Keychain& keychain);
Result<Json> delete_saved_password_command(const CommandCall& call, platform::Keychain& keychain);

}  // namespace velmorin
