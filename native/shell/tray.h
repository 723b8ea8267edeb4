#pragma once
// The tray icon and its menu, wired to the lifecycle rules.

#include <memory>

#include "core/manifest.h"
#include "core/result.h"
#include "core/shell_services.h"

class QMenu;
class QSystemTrayIcon;

namespace velmorin {

// The shown tray icon with its menu: the icon goes first, then the menu it showed.
class Tray {
public:
    Tray(std::unique_ptr<QMenu> menu, std::unique_ptr<QSystemTrayIcon> icon);
    ~Tray();
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;

private:
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
};

// Creates and shows the tray icon from a copy of `icon`. The caller hands it to the shell, which
// keeps it until the shell ends.
Result<std::unique_ptr<Tray>> create_tray(ShellServices& shell, const RgbaIcon& icon);

}  // namespace velmorin
