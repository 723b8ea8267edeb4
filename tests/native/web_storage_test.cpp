/*
 * Pins the on-disk names for web storage: a slot number gives a folder and a lock file, and a
 * folder path gives the lock inside its local storage database.
 */
#include <gtest/gtest.h>

#include "core/web_storage.h"

namespace velmorin {
namespace {

TEST(WebStorage, EachSlotHasItsOwnFolderAndLock) {
    // Slot 0 carries no number and slot 1 gives webview-2, so the last row also holds
    // kWebStorageSlots at 16.
    const std::tuple<std::size_t, const char*, const char*> cases[] = {
        {0, "webview", "webview.lock"},
        {1, "webview-2", "webview-2.lock"},
        {kWebStorageSlots - 1, "webview-16", "webview-16.lock"},
    };
    for (const auto& [slot, folder, lock] : cases) {
        EXPECT_EQ(web_storage_folder(slot), folder);
        EXPECT_EQ(web_storage_lock_file(slot), lock);
    }
}

TEST(WebStorage, TheLocalStorageDatabaseIsKnownByItsLockInsideTheFolder) {
    EXPECT_EQ(local_storage_database_lock("/home/u/.local/share/app/webview"),
              "/home/u/.local/share/app/webview/Local Storage/leveldb/LOCK");
}

}  // namespace
}  // namespace velmorin
