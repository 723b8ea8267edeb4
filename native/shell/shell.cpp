#include "shell/shell.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QThreadPool>
#include <QWebEngineProfile>

#include <cstdlib>
#include <functional>

#include "core/command_contract.h"
#include "core/operations.h"
#include "shell/app_scheme.h"
#include "shell/page_bridge.h"
#include "shell/webview_window.h"

namespace velmorin {

class ShellAppHandle : public AppHandle {
public:
    explicit ShellAppHandle(Shell& shell) : shell_(shell) {}

    void show_main_window() override {
        if (WebViewWindow* main = shell_.window("main")) show_main(*main);
    }

    [[noreturn]] void exit_process(int status) override { std::_Exit(status); }

    void spawn_task(std::function<void()> work) override { QThreadPool::globalInstance()->start(std::move(work)); }

    ManagedState& state() override { return shell_.state(); }

private:
    Shell& shell_;
};

void show_main(WebViewWindow& window) {
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
    if (window.windowFlags() & Qt::WindowStaysOnTopHint) {
        // Changing window flags hides the window on X11, so show it again afterwards.
        window.setWindowFlag(Qt::WindowStaysOnTopHint, false);
        window.show();
    }
}

namespace {

QString read_resource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

QString facility_script(Facility facility) {
    switch (facility) {
    case Facility::UrlOpener: return read_resource(QStringLiteral(":/velmorin/url-opener.js"));
    case Facility::NativeDialog: return {};  // dialogs arrive with the window facilities
    }
    return {};
}

std::string text_arg(const Json& args, const char* key) {
    auto it = args.find(key);
    return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

Shell::Shell(AppManifest manifest, ShellRegistrations registrations, std::unique_ptr<QApplication> app,
             QWebEngineProfile* profile)
    : manifest_(std::move(manifest)),
      registrations_(std::move(registrations)),
      app_(std::move(app)),
      profile_(profile),
      scheme_(std::make_unique<AppScheme>(manifest_.documents)),
      app_handle_(std::make_unique<ShellAppHandle>(*this)) {
    profile_->installUrlSchemeHandler(kAppScheme, scheme_.get());
    QString scripts = read_resource(QStringLiteral(":/qtwebchannel/qwebchannel.js")) + "\n" +
                      read_resource(QStringLiteral(":/velmorin/bridge.js"));
    for (Facility facility : registrations_.facilities) scripts += "\n" + facility_script(facility);
    page_script_template_ = scripts;
}

Shell::~Shell() {
    auto open = windows_;
    for (auto& [label, window] : open) delete window;
    delete profile_;
    app_.reset();
}

AppHandle& Shell::app_handle() { return *app_handle_; }

QString Shell::page_scripts_for(const std::string& label) const {
    QString source = page_script_template_;
    source.replace(QStringLiteral("\"__VELMORIN_LABEL__\""), QString::fromStdString(Json(label).dump()));
    return source;
}

int Shell::run(RunEventHandler on_run_event) {
    on_run_event_ = std::move(on_run_event);
    app_->setQuitOnLastWindowClosed(false);
    app_->installEventFilter(this);
    if (registrations_.setup) {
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
        if (on_run_event_(*this, {RunEventKind::ExitRequested, std::nullopt, false}) == RunEventAnswer::RefuseExit)
            return true;
    }
    return QObject::eventFilter(watched, event);
}

WebViewWindow* Shell::window(std::string_view label) const {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second;
}

std::vector<WebViewWindow*> Shell::windows() const {
    std::vector<WebViewWindow*> all;
    for (const auto& entry : windows_) all.push_back(entry.second);
    return all;
}

Result<WebViewWindow*> Shell::create_window(const WindowDefinition& definition) {
    if (windows_.count(definition.label))
        return make_error("a window with the label `" + definition.label + "` already exists");
    auto* window = new WebViewWindow(*this, definition, profile_);
    windows_[definition.label] = window;
    return window;
}

void Shell::forget_window(const std::string& label) {
    if (windows_.erase(label)) window_event({label, WindowEventKind::Destroyed});
}

void Shell::window_event(const WindowEvent& event) {
    for (auto& handler : registrations_.window_event_handlers) handler(*this, event);
}

void Shell::emit_all(const QString& event, const QString& payload_json, const QString& source) {
    for (auto& [label, window] : windows_)
        if (window->bridge()) window->bridge()->deliver(event, payload_json, source);
}

void Shell::emit_to(const QString& target, const QString& event, const QString& payload_json, const QString& source) {
    if (WebViewWindow* window = this->window(target.toStdString()); window && window->bridge())
        window->bridge()->deliver(event, payload_json, source);
}

void Shell::dispatch_command(CommandCall call) {
    auto answer = call.answer;
    const std::string name = call.name;
    if (!registrations_.invoke_handler || !registrations_.invoke_handler(std::move(call), *app_handle_))
        answer(make_error(command_not_found_text(name)));
}

namespace {

using Operation = std::function<Result<Json>(Shell&, WebViewWindow& caller, WebViewWindow& target, const Json&)>;

Json size_json(const QSize& size) { return {{"width", size.width()}, {"height", size.height()}}; }

const std::map<std::string_view, Operation>& operation_table() {
    static const std::map<std::string_view, Operation> table{
        {ops::kAppName, [](Shell& s, auto&, auto&, auto&) -> Result<Json> { return Json(s.manifest().identity.product_name); }},
        {ops::kAppVersion, [](Shell& s, auto&, auto&, auto&) -> Result<Json> { return Json(s.manifest().identity.version); }},
        {ops::kAppIdentifier, [](Shell& s, auto&, auto&, auto&) -> Result<Json> { return Json(s.manifest().identity.identifier); }},
        {ops::kEventEmit,
         [](Shell& s, WebViewWindow& caller, auto&, const Json& a) -> Result<Json> {
             s.emit_all(QString::fromStdString(text_arg(a, "event")),
                        QString::fromStdString(a.value("payload", Json()).dump()),
                        QString::fromStdString(caller.label()));
             return Json();
         }},
        {ops::kEventEmitTo,
         [](Shell& s, WebViewWindow& caller, auto&, const Json& a) -> Result<Json> {
             s.emit_to(QString::fromStdString(text_arg(a, "target")), QString::fromStdString(text_arg(a, "event")),
                       QString::fromStdString(a.value("payload", Json()).dump()),
                       QString::fromStdString(caller.label()));
             return Json();
         }},
        {ops::kEventListen,
         [](Shell&, WebViewWindow& caller, auto&, const Json& a) -> Result<Json> {
             caller.bridge()->set_listening(QString::fromStdString(text_arg(a, "event")), true);
             return Json();
         }},
        {ops::kEventUnlisten,
         [](Shell&, WebViewWindow& caller, auto&, const Json& a) -> Result<Json> {
             caller.bridge()->set_listening(QString::fromStdString(text_arg(a, "event")), false);
             return Json();
         }},
        {ops::kWindowList,
         [](Shell& s, auto&, auto&, auto&) -> Result<Json> {
             Json labels = Json::array();
             for (WebViewWindow* w : s.windows()) labels.push_back(w->label());
             return labels;
         }},
        {ops::kWindowIsVisible, [](Shell&, auto&, WebViewWindow& t, auto&) -> Result<Json> { return Json(t.isVisible()); }},
        {ops::kWindowIsMinimized, [](Shell&, auto&, WebViewWindow& t, auto&) -> Result<Json> { return Json(t.isMinimized()); }},
        {ops::kWindowIsFocused, [](Shell&, auto&, WebViewWindow& t, auto&) -> Result<Json> { return Json(t.isActiveWindow()); }},
        {ops::kWindowInnerSize, [](Shell&, auto&, WebViewWindow& t, auto&) -> Result<Json> { return size_json(t.size()); }},
        {ops::kWindowScaleFactor, [](Shell&, auto&, WebViewWindow& t, auto&) -> Result<Json> { return Json(t.devicePixelRatioF()); }},
        {ops::kWindowTitle, [](Shell&, auto&, WebViewWindow& t, auto&) -> Result<Json> { return Json(t.windowTitle().toStdString()); }},
        {ops::kWindowShow, [](Shell&, auto&, WebViewWindow& t, auto&) -> Result<Json> { t.show(); return Json(); }},
        {ops::kWindowHide, [](Shell&, auto&, WebViewWindow& t, auto&) -> Result<Json> { t.hide(); return Json(); }},
        {ops::kWindowClose, [](Shell&, auto&, WebViewWindow& t, auto&) -> Result<Json> { t.close(); return Json(); }},
        {ops::kWindowMinimize, [](Shell&, auto&, WebViewWindow& t, auto&) -> Result<Json> { t.showMinimized(); return Json(); }},
        {ops::kWindowUnminimize,
         [](Shell&, auto&, WebViewWindow& t, auto&) -> Result<Json> {
             t.setWindowState(t.windowState() & ~Qt::WindowMinimized);
             return Json();
         }},
        {ops::kWindowSetFocus,
         [](Shell&, auto&, WebViewWindow& t, auto&) -> Result<Json> {
             t.raise();
             t.activateWindow();
             return Json();
         }},
        {ops::kWindowSetSize,
         [](Shell&, auto&, WebViewWindow& t, const Json& a) -> Result<Json> {
             if (!a.contains("width") || !a["width"].is_number() || !a.contains("height") || !a["height"].is_number())
                 return make_error("set_size needs a numeric width and height");
             t.resize(int(a["width"].get<double>()), int(a["height"].get<double>()));
             return Json();
         }},
        {ops::kWindowCenter,
         [](Shell&, auto&, WebViewWindow& t, auto&) -> Result<Json> {
             if (QScreen* screen = t.screen() ? t.screen() : QGuiApplication::primaryScreen())
                 t.move(screen->availableGeometry().center() - t.rect().center());
             return Json();
         }},
        {ops::kWindowSetTitle,
         [](Shell&, auto&, WebViewWindow& t, const Json& a) -> Result<Json> {
             t.setWindowTitle(QString::fromStdString(text_arg(a, "title")));
             return Json();
         }},
        {ops::kOpenerOpenUrl,
         [](Shell&, auto&, auto&, const Json& a) -> Result<Json> {
             const std::string url = text_arg(a, "url");
             if (!url_opener_allows(url)) return make_error("the URL opener does not open `" + url + "`");
             if (!QDesktopServices::openUrl(QUrl(QString::fromStdString(url))))
                 return make_error("no program could open `" + url + "`");
             return Json();
         }},
    };
    return table;
}

}  // namespace

Result<Json> Shell::perform(WebViewWindow& caller, const std::string& operation, const std::string& target,
                            const Json& args) {
    if (!manifest_.access.allows(caller.label(), operation))
        return make_error(operation + " not allowed on window " + caller.label());
    auto it = operation_table().find(operation);
    if (it == operation_table().end()) return make_error(operation + " is not supported by this shell");
    WebViewWindow* target_window = target.empty() ? &caller : window(target);
    if (!target_window) return make_error("window not found: " + target);
    return it->second(*this, caller, *target_window, args);
}

}  // namespace velmorin
