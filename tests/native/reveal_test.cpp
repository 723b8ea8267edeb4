// Revealing a saved file: a stand-in file manager on a private session bus (the test runs under
// dbus-run-session) records what it is asked to show.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>

#include <thread>

#include "platform/downloads.h"

namespace velmorin {
namespace {

class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    std::vector<std::pair<QStringList, QString>> shown;

public slots:
    void ShowItems(const QStringList& uris, const QString& startup_id) { shown.emplace_back(uris, startup_id); }
};

TEST(Reveal, AsksTheDesktopsFileManagerToShowTheFile) {
    static int argc = 1;
    static char name[] = "velmorin_reveal_tests";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    QDBusConnection service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "file-manager");
    ASSERT_TRUE(service.isConnected()) << "no session bus: run this test under dbus-run-session";
    FakeFileManager manager;
    ASSERT_TRUE(service.registerObject("/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService("org.freedesktop.FileManager1"));

    // Saves reveal from a worker thread.
    std::thread([] { platform::reveal_in_file_manager("/tmp/my pictures/\xc3\xa7" "a (1).png"); }).join();
    QElapsedTimer waited;
    waited.start();
    while (manager.shown.empty() && waited.elapsed() < 5000) app.processEvents(QEventLoop::AllEvents, 50);

    ASSERT_EQ(manager.shown.size(), 1u);
    EXPECT_EQ(manager.shown[0].first, QStringList{"file:///tmp/my%20pictures/%C3%A7a%20(1).png"});
    EXPECT_EQ(manager.shown[0].second, QString());
}

}  // namespace
}  // namespace velmorin

#include "reveal_test.moc"
