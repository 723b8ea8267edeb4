#pragma once
// This machine's files, tools and code signing, as an install uses them.

#include <memory>

#include "core/install_system.h"

namespace velmorin::platform {

std::unique_ptr<InstallSystem> make_install_system();

}  // namespace velmorin::platform
