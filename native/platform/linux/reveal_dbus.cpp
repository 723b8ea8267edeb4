// Revealing a file through the freedesktop file-manager interface on the session bus, which
// file managers (Nautilus, Dolphin, Nemo, ...) offer.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QStringList>
#include <QUrl>

#include "platform/downloads.h"

namespace velmorin::platform {

void reveal_in_file_manager(const std::string& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    const QString local = QFile::decodeName(QByteArray::fromStdString(path));
    call << QStringList{QUrl::fromLocalFile(local).toString(QUrl::FullyEncoded)} << QString();
    bus.send(call);
}

}  // namespace velmorin::platform
