#include "commands/saved_passwords.h"

#include "core/utf8.h"

namespace velmorin {

Result<std::optional<std::string>> get_saved_password(platform::Keychain& keychain, std::string_view username) {
    auto entry = open_keychain_entry(username);
    if (!entry) return make_error(entry.error());
    auto found = keychain.find_secret(entry.value());
    if (!found) return make_error(found.error());
    // Well-formed UTF-8 is exactly what the lossy reading leaves unchanged.
    if (found.value() && utf8_lossy(*found.value()) != *found.value())
        return make_error(std::string(kSavedPasswordNotTextText));
    return std::move(found.value());
}

Result<void> save_saved_password(platform::Keychain& keychain, std::string_view username, std::string_view password) {
    auto entry = open_keychain_entry(username);
    if (!entry) return make_error(entry.error());
    return keychain.store_secret(entry.value(), password);
}

Result<void> delete_saved_password(platform::Keychain& keychain, std::string_view username) {
    auto entry = open_keychain_entry(username);
    if (!entry) return make_error(entry.error());
    return keychain.delete_secret(entry.value());
}

Result<Json> get_saved_password_command(const CommandCall& call, platform::Keychain& keychain) {
    auto username = ArgReader(call.name, call.args).string("username");
    if (!username) return make_error(username.error());
    auto password = get_saved_password(keychain, username.value());
    if (!password) return make_error(password.error());
    return password.value() ? Json(*password.value()) : Json(nullptr);
}

Result<Json> save_saved_password_command(const CommandCall& call, platform::Keychain& keychain) {
    const ArgReader args(call.name, call.args);
    auto username = args.string("username");
    if (!username) return make_error(username.error());
    auto password = args.string("password");
    if (!password) return make_error(password.error());
    if (auto saved = save_saved_password(keychain, username.value(), password.value()); !saved)
        return make_error(saved.error());
    return Json(nullptr);
}

Result<Json> delete_saved_password_command(const CommandCall& call, platform::Keychain& keychain) {
    auto username = ArgReader(call.name, call.args).string("username");
    if (!username) return make_error(username.error());
    if (auto deleted = delete_saved_password(keychain, username.value()); !deleted) return make_error(deleted.error());
    return Json(nullptr);
}

}  // namespace velmorin
