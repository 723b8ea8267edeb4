/*
 * Keeps the signed-in account's locked file in the shared SessionLock, one at a time. Acquiring
 * prepares the folder and locks the new file before it touches the held handle, so a failed
 * attempt leaves the earlier lock in place.
 */
#include "commands/login_lock.h"

#include "core/bundle_identifier.h"
#include "core/lock_name.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace velmorin {

Result<bool> acquire_login_lock(SessionLock& lock, std::string_view username) {
    const std::string name = lock_name(username);
    // Refused before any folder is made; otherwise the file would be named by the suffix alone.
    if (name.empty()) return make_error(std::string(kInvalidUsernameText));

    VELMORIN_TRY(auto data_dir, platform::app_data_dir(kBundleIdentifier));
    const std::string folder = data_dir + "/" + std::string(kLockFolderName);
    VELMORIN_TRY_VOID(platform::create_dir_all(folder));

    auto file = platform::open_exclusively_locked(folder + "/" + name + std::string(kLockFileSuffix));
    // Every failure here becomes false, so a caller cannot tell a busy account from a file that
    // would not open.
    if (!file) return false;

    // Held only for the swap; closing the old handle drops the previous account's lock.
    std::lock_guard guard(lock.mutex);
    lock.held = std::move(file.value());
    return true;
}

void release_login_lock(SessionLock& lock) {
    std::lock_guard guard(lock.mutex);
    lock.held.reset();
}

Result<Json> acquire_login_lock_command(const CommandCall& call, AppHandle& app) {
    SessionLock& lock = app.state().get<SessionLock>();
    VELMORIN_TRY(auto username, ArgReader(call.name, call.args).string("username"));
    VELMORIN_TRY(auto taken, acquire_login_lock(lock, username));
    return Json(taken);
}

Result<Json> release_login_lock_command(const CommandCall&, AppHandle& app) {
    release_login_lock(app.state().get<SessionLock>());
    return Json(nullptr);
}

}  // namespace velmorin
