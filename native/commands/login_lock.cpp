#include "commands/login_lock.h"

#include "core/bundle_identifier.h"
#include "core/lock_name.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace velmorin {

Result<bool> acquire_login_lock(SessionLock& lock, std::string_view username) {
    const std::string name = lock_name(username);
    if (name.empty()) return make_error(std::string(kInvalidUsernameText));

    auto data_dir = platform::app_data_dir(kBundleIdentifier);
    if (!data_dir) return make_error(data_dir.error());
    const std::string folder = data_dir.value() + "/" + std::string(kLockFolderName);
    if (auto created = platform::create_dir_all(folder); !created) return make_error(created.error());

    auto file = platform::open_exclusively_locked(folder + "/" + name + std::string(kLockFileSuffix));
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
    auto username = ArgReader(call.name, call.args).string("username");
    if (!username) return make_error(username.error());
    auto taken = acquire_login_lock(lock, username.value());
    if (!taken) return make_error(taken.error());
    return Json(taken.value());
}

Result<Json> release_login_lock_command(const CommandCall&, AppHandle& app) {
    release_login_lock(app.state().get<SessionLock>());
    return Json(nullptr);
}

}  // namespace velmorin
