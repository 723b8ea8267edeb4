/*
 * A command reads its arguments from the call, then hands them to the matching plain function,
 * which turns the user name into a keychain entry and runs one keychain operation on it. The first
 * failing step ends the call with its error, so the keychain is reached only with a readable user
 * name and a valid entry. Nothing is kept between calls.
 */
#include "commands/saved_passwords.h"

#include "core/utf8.h"

namespace velmorin {

Result<std::optional<std::string>> get_saved_password(platform::Keychain& keychain, std::string_view username) {
    VELMORIN_TRY(auto entry, open_keychain_entry(username));
    VELMORIN_TRY(auto found, keychain.find_secret(entry));
    // Well-formed UTF-8 is exactly what the lossy reading leaves unchanged.
    if (found && utf8_lossy(*found) != *found)
        return make_error(std::string(kSavedPasswordNotTextText));
    return found;
}

Result<void> save_saved_password(platform::Keychain& keychain, std::string_view username, std::string_view password) {
    VELMORIN_TRY(auto entry, open_keychain_entry(username));
    return keychain.store_secret(entry, password);
}

Result<void> delete_saved_password(platform::Keychain& keychain, std::string_view username) {
    VELMORIN_TRY(auto entry, open_keychain_entry(username));
    return keychain.delete_secret(entry);
}

Result<Json> get_saved_password_command(const CommandCall& call, platform::Keychain& keychain) {
    VELMORIN_TRY(auto username, ArgReader(call.name, call.args).string("username"));
    VELMORIN_TRY(auto password, get_saved_password(keychain, username));
    // The optional is tested, not the text: a saved empty password answers "", and only a missing
    // one answers null.
    return password ? Json(*password) : Json(nullptr);
}

Result<Json> save_saved_password_command(const CommandCall& call, platform::Keychain& keychain) {
    const ArgReader args(call.name, call.args);
    VELMORIN_TRY(auto username, args.string("username"));
    // Both arguments are read before the keychain is touched, so a call without a password leaves
    // the saved one as it was.
    VELMORIN_TRY(auto password, args.string("password"));
    VELMORIN_TRY_VOID(save_saved_password(keychain, username, password));
    return Json(nullptr);
}

Result<Json> delete_saved_password_command(const CommandCall& call, platform::Keychain& keychain) {
    VELMORIN_TRY(auto username, ArgReader(call.name, call.args).string("username"));
    VELMORIN_TRY_VOID(delete_saved_password(keychain, username));
    return Json(nullptr);
}

}  // namespace velmorin
