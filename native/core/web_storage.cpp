/*
 * Builds names only and touches no file: slot 0 gives "webview" and "webview.lock", slot 1 gives
 * "webview-2" and "webview-2.lock".
 */
#include "core/web_storage.h"

namespace velmorin {

std::string web_storage_folder(std::size_t slot) {
    return slot == 0 ? std::string("webview") : "webview-" + std::to_string(slot + 1);
}

std::string web_storage_lock_file(std::size_t slot) { return web_storage_folder(slot) + ".lock"; }

std::string local_storage_database_lock(const std::string& folder) { return folder + "/Local Storage/leveldb/LOCK"; }

}  // namespace velmorin
