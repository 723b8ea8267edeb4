#include "shell/shell_builder.h"

#include <QApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QWebEngineProfile>

#include <chrono>
#include <thread>

#include "core/scene_graph.h"
#include "core/web_storage.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/graphics_device.h"
#include "platform/paths.h"
#include "shell/app_scheme.h"
#include "shell/chromium_switches.h"
#include "shell/qt_messages.h"
#include "shell/shell.h"

namespace velmorin {
namespace {

// The program takes no options of its own, so the process's own arguments are not passed on.
char* qt_argv[] = {const_cast<char*>("Velmorin"), nullptr};
int qt_argc = 1;

struct WebStorage {
    std::string folder;  // empty: no free slot, storage in memory only
    platform::UniqueFd lock;
};

// Takes the lowest free storage slot. The first slot is waited for a moment: an instance that
// replaces one that is just ending (the relaunch after an update) belongs in its place.
WebStorage take_web_storage(const std::string& data_dir) {
    if (!platform::create_dir_all(data_dir)) return {};
    for (std::size_t slot = 0; slot < kWebStorageSlots; ++slot) {
        const std::string lock_path = data_dir + "/" + web_storage_lock_file(slot);
        auto lock = platform::open_exclusively_locked(lock_path);
        for (int wait = 0; slot == 0 && !lock && wait < 30; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            lock = platform::open_exclusively_locked(lock_path);
        }
        if (lock) return {data_dir + "/" + web_storage_folder(slot), std::move(lock).value()};
    }
    return {};
}

// GL_RENDERER of the context shared by all windows (made with the application object), or empty
// when there is none.
std::string shared_gl_renderer() {
    QOpenGLContext* context = QOpenGLContext::globalShareContext();
    if (!context || !context->isValid()) return {};
    QOffscreenSurface surface;
    surface.setFormat(context->format());
    surface.create();
    if (!context->makeCurrent(&surface)) return {};
    const auto* name = reinterpret_cast<const char*>(context->functions()->glGetString(GL_RENDERER));
    std::string renderer = name ? name : "";
    context->doneCurrent();
    return renderer;
}

// Before the application object: without a graphics device the windows draw in software and the
// GL driver (a CPU rasteriser then, tens of milliseconds and megabytes to load) is never loaded.
GraphicsStart prepare_graphics() {
    const GraphicsStart start =
        graphics_start(scene_graph_named_by_environment([](const char* name) -> const char* { return std::getenv(name); }),
                       platform::graphics_device_present());
    if (start == GraphicsStart::SoftwareWithoutGl) {
        if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, false);
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    return start;
}

// With a graphics device, picks the scene graph from the shared context's renderer, before the
// first window and before the web engine starts, which reads it to decide how it draws.
void choose_scene_graph(GraphicsStart start) {
    if (start != GraphicsStart::FollowGlRenderer) return;
    if (scene_graph_for(shared_gl_renderer()) == SceneGraph::Software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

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
    if (!data_dir) return reworded(data_dir.failure(), "no application-data folder: " + data_dir.error());

    add_chromium_switches();
    const GraphicsStart graphics = prepare_graphics();
    // While the application is built, a fatal message of Qt (no display, no platform plugin, ...)
    // is the build error.
    QtMessageHandler previous = qInstallMessageHandler(
        graphics == GraphicsStart::SoftwareWithoutGl ? build_message_handler_without_gl : build_message_handler);
    auto app = std::make_unique<QApplication>(qt_argc, qt_argv);
    QApplication::setApplicationName(QString::fromStdString(manifest.identity.product_name));
    QApplication::setApplicationVersion(QString::fromStdString(manifest.identity.version));
    choose_scene_graph(graphics);

    WebStorage storage = take_web_storage(data_dir.value());
    std::unique_ptr<QWebEngineProfile> profile;
    if (storage.folder.empty()) {
        profile = std::make_unique<QWebEngineProfile>();  // off the record
    } else {
        profile = std::make_unique<QWebEngineProfile>(QStringLiteral("velmorin"));
        const QString folder = QString::fromStdString(storage.folder);
        profile->setPersistentStoragePath(folder);
        profile->setCachePath(folder + QStringLiteral("/cache"));
    }
    qInstallMessageHandler(previous);
    if (graphics == GraphicsStart::SoftwareWithoutGl) leave_out_gl_notes();

    return std::make_unique<Shell>(std::move(manifest), std::move(registrations_), std::move(app), std::move(profile),
                                   std::move(storage.lock));
}

}  // namespace velmorin
