#pragma once
// One signed-in instance per account: an exclusive lock on the account's lock file, held for as
// long as this instance keeps the account signed in.

#include <string_view>

#include "commands/app_handle.h"
#include "commands/command_call.h"
#include "commands/session_lock.h"

namespace velmorin {

// Takes the lock of the account named `username` in the application-data folder's
// "session-locks" and keeps it in `lock`, dropping the lock held before only once the new one is
// taken. True when taken; false when the file cannot be opened or its lock is held elsewhere,
// also by an earlier acquire in this process. An error, and `lock` unchanged, when the name
// cleans to nothing, the data folder is unknown or the lock folder cannot be created.
Result<bool> acquire_login_lock(SessionLock& lock, std::string_view username);

// Closes the held lock file, if any, which drops its lock.
void release_login_lock(SessionLock& lock);

Result<Json> acquire_login_lock_command(const CommandCall& call, AppHandle& app);
Result<Json> release_login_lock_command(const CommandCall& call, AppHandle& app);

}  // namespace velmorin
