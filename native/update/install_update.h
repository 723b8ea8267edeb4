#pragma once
// Replaces the running app bundle with the app of a downloaded disk image and starts the new copy.

#include <string>

#include "core/install_system.h"
#include "core/result.h"

namespace velmorin {

// Mounts the image in a new folder inside `work_folder` (the update's private folder), checks
// the signature of its app (a folder in the image, not a link) against the running app's key,
// copies it beside the installed bundle, checks the copy again, swaps the two in one step,
// unmounts and starts the new copy. The old app is removed only once the new one has started;
// when it cannot be started the swap is undone. Until the swap the installed bundle is untouched;
// a failure removes the copy. Success means a new instance has been started: the caller ends the
// process.
Result<void> install_update(const std::string& image, const std::string& work_folder, InstallSystem& system);

}  // namespace velmorin
