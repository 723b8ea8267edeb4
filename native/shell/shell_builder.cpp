#include "shell/shell_builder.h"

#include <QApplication>
#include <QWebEngineProfile>

#include <cstdio>
#include <cstdlib>

#include "platform/paths.h"
#include "shell/app_scheme.h"
#include "shell/chromium_switches.h"
#include "shell/shell.h"

namespace velmorin {
namespace {

// While the application is built, a fatal message of Qt (no display, no platform plugin, ...)
// is the build error.
void build_message_handler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "error while building Velmorin Native: %s\n", qPrintable(message));
        std::fflush(stderr);
        std::abort();
    }
    if (type != QtDebugMsg && type != QtInfoMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}

// The program takes no options of its own, so the process's own arguments are not passed on.
char* qt_argv[] = {const_cast<char*>("Velmorin"), nullptr};
int qt_argc = 1;


}  // namespace

ShellBuilder::ShellBuilder() {
    AppScheme::register_scheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

ShellBuilder& ShellBuilder::plugin(Facility facility) {
    registrations_.facilities.push_back(facility);
    return *this;
}

ShellBuilder& ShellBuilder::invoke_handler(InvokeHandler handler) {
    registrations_.invoke_handler = std::move(handler);
    return *this;
}

ShellBuilder& ShellBuilder::on_window_event(WindowEventHandler handler) {
    registrations_.window_event_handlers.push_back(std::move(handler));
    return *this;
}

ShellBuilder& ShellBuilder::setup(SetupHook hook) {
    registrations_.setup = std::move(hook);
    return *this;
}

Result<std::unique_ptr<Shell>> ShellBuilder::build(AppManifest manifest) {
    auto data_dir = platform::app_data_dir(manifest.identity.identifier);
    if (!data_dir) return make_error("no application-data folder: " + data_dir.error());

    add_chromium_switches();
    QtMessageHandler previous = qInstallMessageHandler(build_message_handler);
    auto app = std::make_unique<QApplication>(qt_argc, qt_argv);
    QApplication::setApplicationName(QString::fromStdString(manifest.identity.product_name));
    QApplication::setApplicationVersion(QString::fromStdString(manifest.identity.version));

    auto* profile = new QWebEngineProfile(QStringLiteral("velmorin"));
    const QString storage = QString::fromStdString(data_dir.value()) + QStringLiteral("/webview");
    profile->setPersistentStoragePath(storage);
    profile->setCachePath(storage + QStringLiteral("/cache"));
    qInstallMessageHandler(previous);

    return std::make_unique<Shell>(std::move(manifest), std::move(registrations_), std::move(app), profile);
}

}  // namespace velmorin
