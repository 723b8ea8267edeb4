#pragma once
// Replaces the running app bundle with the app of a downloaded disk image and starts the new copy.

#include <string>

#include "core/install_system.h"
#include "core/result.h"

namespace velmorin {

// Mounts the image, copies its app beside the installed bundle, checks the copy's signature
// against the running app's identity, swaps the two in one step, unmounts, starts the new copy
// and removes the old one. Until the swap the installed bundle is untouched; a failure removes
// the copy. Success means a new instance has been started: the caller ends the process.
Result<void> install_update(const std::string& image, InstallSystem& system);

}  // namespace velmorin
