/*
 * Holds the running app together: the Qt application, the web profile, the open windows by label,
 * the tray and the script given to pages. The constructor prepares the scheme handler, downloads
 * and script template, and run then starts the event loop with the setup hook queued as work for
 * it. Page bridges send their commands and operations in through dispatch_command and perform, and
 * events go out to them through emit_all and emit_to. Windows report their end to forget_window,
 * and close_web_engine takes down the windows before the profile they share.
 */
#include "shell/shell.h"

#include <QApplication>
#include <QFile>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWebEngineProfile>

#include <cstdlib>

#include "commands/handle_invoke.h"
#include "core/web_storage.h"
#include "platform/memory.h"
#include "shell/app_scheme.h"
#include "shell/page_bridge.h"
#include "shell/page_downloads.h"
#include "shell/shell_app_handle.h"
#include "shell/tray.h"
#include "shell/webview_window.h"
#include "shell/window_operations.h"

namespace velmorin {
namespace {

// A resource that cannot be opened reads as empty text, with no error reported.
QString read_resource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

QString facility_script(Facility facility) {
    switch (facility) {
    case Facility::UrlOpener: return read_resource(QStringLiteral(":/velmorin/url-opener.js"));
    case Facility::NativeDialog: return read_resource(QStringLiteral(":/velmorin/native-dialog.js"));
    }
    return {};
}

}  // namespace

// Does nothing after an earlier close_all, since the windows have left the map by then.
OpenWindows::~OpenWindows() { close_all(); }

void OpenWindows::close_all() {
    // Each window leaves the map from its destructor, so a copy is walked.
    auto open = windows_;
    for (auto& [label, window] : open) delete window;
}

// scheme_ is built from the member manifest_, as the parameter has been moved from, so manifest_
// must stay declared before scheme_ in the class.
Shell::Shell(AppManifest manifest, ShellRegistrations registrations, std::unique_ptr<QApplication> app,
             std::unique_ptr<QWebEngineProfile> profile, platform::UniqueFd storage_lock)
    : manifest_(std::move(manifest)),
      registrations_(std::move(registrations)),
      storage_lock_(std::move(storage_lock)),
      scheme_(std::make_unique<AppScheme>(manifest_.documents)),
      app_handle_(std::make_unique<ShellAppHandle>(*this)),
      app_(std::move(app)),
      profile_(std::move(profile)) {
    // The profile does not take ownership of the handler, so scheme_ has to outlive profile_.
    profile_->installUrlSchemeHandler(kAppScheme, scheme_.get());
    handle_page_downloads(*profile_);
    // The facilities' scripts run inside the bridge's own scope, where they reach its internals.
    QString facilities;
    // The newline keeps a script that ends in a line comment from swallowing the start of the next
    // one.
    for (Facility facility : registrations_.facilities) facilities += facility_script(facility) + "\n";
    QString bridge = read_resource(QStringLiteral(":/velmorin/bridge.js"));
    // The scripts take the place of this marker in bridge.js; if the marker is changed there, the
    // facilities drop out without an error.
    bridge.replace(QStringLiteral("/* facilities */"), facilities);
    // The engine can let an app page's injected scripts run in an outside document that takes
    // over its renderer, so the scripts do nothing on any other scheme.
    page_script_template_ = QStringLiteral("(function () {\nif (location.protocol !== '%1:') return;\n(function () {\n").arg(kAppScheme) +
                            read_resource(QStringLiteral(":/qtwebchannel/qwebchannel.js")) + "\n" + bridge + "\n})();\n})();\n";
}

// The members' order says what goes first.
Shell::~Shell() = default;

QString Shell::page_scripts_for(const std::string& label) const {
    QString source = page_script_template_;
    // The placeholder is replaced together with its quotes by the label as a JSON string. The
    // label main becomes "main", and a quote inside a label comes out escaped, so it cannot end
    // the script's string early.
    source.replace(QStringLiteral("\"__VELMORIN_LABEL__\""), QString::fromStdString(Json(label).dump()));
    return source;
}

int Shell::run(RunEventHandler on_run_event) {
    on_run_event_ = std::move(on_run_event);
    // Closing the last window must not end the loop: the app runs on until a quit is requested,
    // and the filter installed next sees that request.
    app_->setQuitOnLastWindowClosed(false);
    app_->installEventFilter(this);
    if (registrations_.setup) {
        // Queued before exec, so the hook runs once the loop is turning and can rely on it. A
        // failed setup aborts the process.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (auto result = registrations_.setup(*this); !result) {
                    std::fprintf(stderr, "error while running the setup hook: %s\n", result.error().c_str());
                    std::abort();
                }
            },
            Qt::QueuedConnection);
    }
    return app_->exec();
}

bool Shell::eventFilter(QObject* watched, QEvent* event) {
    if (watched == app_.get() && event->type() == QEvent::Quit && on_run_event_) {
        // Returning true from the filter swallows the Quit event, so the loop goes on. Any other
        // answer, or no handler at all, lets the quit proceed.
        if (on_run_event_(*this, {RunEventKind::ExitRequested, std::nullopt, false}) == RunEventAnswer::RefuseExit)
            return true;
    }
    return QObject::eventFilter(watched, event);
}

// Returns nullptr for an unknown label, so the result must be tested before use.
WebViewWindow* Shell::window(std::string_view label) const {
    const auto& open = windows_.by_label();
    auto it = open.find(label);
    return it == open.end() ? nullptr : it->second;
}

// The list is a copy, so closing a window while walking it does not disturb the walk, but the
// pointer to a window closed meanwhile is no longer valid.
std::vector<WebViewWindow*> Shell::windows() const {
    std::vector<WebViewWindow*> all;
    for (const auto& entry : windows_.by_label()) all.push_back(entry.second);
    return all;
}

Result<WebViewWindow*> Shell::create_window(const WindowDefinition& definition) {
    auto& open = windows_.by_label();
    if (open.count(definition.label))
        return make_error("a window with the label `" + definition.label + "` already exists");
    auto* window = new WebViewWindow(*this, definition, profile_.get());
    // Entered only after its constructor returns, so code that runs during construction cannot yet
    // find the window by its label. The map's pointer is what close_all later deletes.
    open[definition.label] = window;
    return window;
}

void Shell::adopt_tray(std::unique_ptr<Tray> tray) { tray_ = std::move(tray); }

std::string Shell::close_web_engine() {
    std::string database;
    // The path has to be read while the profile still exists. The result stays empty for an
    // off-the-record profile, and also on a second call, when profile_ is already null.
    if (profile_ && !profile_->isOffTheRecord())
        database = local_storage_database_lock(profile_->persistentStoragePath().toStdString());
    // A profile goes only once no page uses it.
    windows_.close_all();
    profile_.reset();
    return database;
}

void Shell::forget_window(const std::string& label) {
    // erase returns 0 for a label that is not in the map, so a repeated call announces nothing
    // twice. The label is free before the handlers below run: a lookup from them gives nullptr,
    // and they may open a new window under it.
    if (!windows_.by_label().erase(label)) return;
    window_event({label, WindowEventKind::Destroyed});
    emit_all(QStringLiteral("window:destroyed:%1").arg(QString::fromStdString(label)), QStringLiteral("null"));
    // The window's page and buffers go a little later (the engine ends a page on its own time);
    // their memory then goes back to the system, once for windows that close together.
    if (!release_timer_) {
        release_timer_ = std::make_unique<QTimer>();
        release_timer_->setSingleShot(true);
        release_timer_->setInterval(kReleaseAfterCloseMs);
        connect(release_timer_.get(), &QTimer::timeout, this, [] { platform::release_free_memory(); });
    }
    // Starting a running timer begins its interval again, so when several windows close in quick
    // succession, memory is released once, a full interval after the last of them.
    release_timer_->start();
}

void Shell::window_event(const WindowEvent& event) {
    for (auto& handler : registrations_.window_event_handlers) handler(*this, event);
}

// Windows without a bridge are skipped, and each remaining bridge still drops the event unless its
// page listens to that name.
void Shell::emit_all(const QString& event, const QString& payload_json, const QString& source) {
    for (auto& [label, window] : windows_.by_label())
        if (window->bridge()) window->bridge()->deliver(event, payload_json, source);
}

// An unknown target, or one without a bridge, is ignored without an error.
void Shell::emit_to(const QString& target, const QString& event, const QString& payload_json, const QString& source) {
    if (WebViewWindow* window = this->window(target.toStdString()); window && window->bridge())
        window->bridge()->deliver(event, payload_json, source);
}

void Shell::dispatch_command(CommandCall call) {
    // The answer and name are copied first because call is moved into the handler and cannot be
    // used afterwards. A handler that returns true takes over answering; one that returns false
    // must not have answered, or the caller would hear twice.
    auto answer = call.answer;
    const std::string name = call.name;
    if (!registrations_.invoke_handler || !registrations_.invoke_handler(std::move(call), *app_handle_))
        answer(make_error(command_not_found_text(name)));
}

Result<Json> Shell::perform(WebViewWindow& caller, const std::string& operation, const std::string& target,
                            const Json& args) {
    // Permission depends on the calling window's label and the operation, not on the target
    // window, and is checked before the operation does anything.
    if (!manifest_.access.allows(caller.label(), operation))
        return make_error(operation + " not allowed on window " + caller.label());
    return perform_operation(*this, caller, operation, target, args);
}

}  // namespace velmorin
