#pragma once
// Where each running instance of the app keeps its web storage. The web engine keeps a profile's
// databases locked by the process that opened them: a second process on the same folder gets
// local storage that is never saved and an IndexedDB that fails to open. So every instance takes
// a numbered slot of its own, the lowest free one, and a relaunch finds the storage of the
// instance whose place it takes: the first instance always the first slot, a second login window
// the second while the first runs.

#include <cstddef>
#include <string>

namespace velmorin {

// Beyond this many instances at once, an instance keeps its storage in memory only.
inline constexpr std::size_t kWebStorageSlots = 16;

// The profile folder of slot `slot` (from 0) inside the application-data folder: "webview",
// "webview-2", "webview-3", ...
std::string web_storage_folder(std::size_t slot);

// The lock file that marks slot `slot` as taken, beside its folder: "webview.lock", ...
std::string web_storage_lock_file(std::size_t slot);

// The file the web engine keeps open while the local storage database inside a profile folder is
// open: the database's lock file.
std::string local_storage_database_lock(const std::string& folder);

}  // namespace velmorin
