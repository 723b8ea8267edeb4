#pragma once
// The tray icon and its menu, wired to the lifecycle rules.

#include "core/manifest.h"
#include "core/result.h"
#include "core/shell_services.h"

class QSystemTrayIcon;

namespace velmorin {

// Creates and shows the tray icon from a copy of `icon`. The caller hands it to the shell, which
// keeps it until the process ends.
Result<QSystemTrayIcon*> create_tray(ShellServices& shell, const RgbaIcon& icon);

}  // namespace velmorin
