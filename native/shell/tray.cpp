/*
 * Builds the tray menu and icon from constant tables and turns Qt's signals into calls to the
 * lifecycle rules. Menu choices arrive there as item ids, icon activations as click events. Both
 * kinds of handler keep a reference to the shell services, which must therefore outlive the tray.
 */
#include "shell/tray.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <map>

#include "core/lifecycle_rules.h"

namespace velmorin {

Tray::Tray(std::unique_ptr<QMenu> menu, std::unique_ptr<QSystemTrayIcon> icon)
    : menu_(std::move(menu)), icon_(std::move(icon)) {}

// Defined here because the header only forward-declares the Qt classes, and the unique_ptr members
// need them complete to delete them.
Tray::~Tray() = default;

Result<std::unique_ptr<Tray>> create_tray(ShellServices& shell, const RgbaIcon& icon) {
    // Items are made in their creation order and shown in the menu's own order.
    auto menu = std::make_unique<QMenu>();
    std::map<std::string_view, QAction*> actions;
    for (const auto& item : kTrayMenuItems) {
        auto* action = new QAction(QString::fromUtf8(item.text.data(), qsizetype(item.text.size())), menu.get());
        const std::string id(item.id);
        QObject::connect(action, &QAction::triggered, [&shell, id] { on_tray_menu_event(shell, id); });
        actions[item.id] = action;
    }
    // An id in the order table without a matching item makes at() throw.
    for (std::string_view id : kTrayMenuOrder) menu->addAction(actions.at(id));

    // QImage only wraps the caller's pixels, four bytes each, so the buffer must hold kIconSide *
    // kIconSide * 4 bytes.
    const QImage image(icon.data(), int(kIconSide), int(kIconSide), QImage::Format_RGBA8888);
    auto tray = std::make_unique<QSystemTrayIcon>(QIcon(QPixmap::fromImage(image.copy())));
    tray->setToolTip(QString::fromUtf8(kTrayTooltip.data(), qsizetype(kTrayTooltip.size())));
    tray->setContextMenu(menu.get());
    QObject::connect(tray.get(), &QSystemTrayIcon::activated, [&shell](QSystemTrayIcon::ActivationReason reason) {
        using E = TrayIconEvent;
        // Qt gives one reason per activation, with no press or release, so single clicks are
        // passed on as Released.
        switch (reason) {
        case QSystemTrayIcon::Trigger: on_tray_icon_event(shell, {E::Kind::Click, E::Button::Left, E::State::Released}); break;
        case QSystemTrayIcon::MiddleClick:
            on_tray_icon_event(shell, {E::Kind::Click, E::Button::Middle, E::State::Released});
            break;
        case QSystemTrayIcon::Context: on_tray_icon_event(shell, {E::Kind::Click, E::Button::Right, E::State::Released}); break;
        case QSystemTrayIcon::DoubleClick: on_tray_icon_event(shell, {E::Kind::DoubleClick}); break;
        default: break;
        }
    });
    tray->show();
    // setContextMenu() takes no ownership, so the menu must be kept alongside the icon.
    return std::make_unique<Tray>(std::move(menu), std::move(tray));
}

}  // namespace velmorin
