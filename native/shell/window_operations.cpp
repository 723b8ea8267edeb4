#include "shell/window_operations.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <functional>
#include <map>

#include "core/access.h"
#include "core/operations.h"
#include "core/window_options.h"
#include "shell/page_bridge.h"
#include "shell/shell.h"
#include "shell/webview_window.h"

namespace velmorin {
namespace {

using Operation = std::function<Result<Json>(Shell&, WebViewWindow& caller, WebViewWindow& target, const Json&)>;

std::string text_arg(const Json& args, const char* key) {
    auto it = args.find(key);
    return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<double> number_arg(const Json& args, const char* key) {
    auto it = args.find(key);
    if (it == args.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

bool bool_arg(const Json& args, const char* key) {
    auto it = args.find(key);
    return it != args.end() && it->is_boolean() && it->get<bool>();
}

Json physical_point(const QPoint& logical, double scale) {
    return {{"x", int(logical.x() * scale)}, {"y", int(logical.y() * scale)}};
}

Json monitor_json(const QScreen* screen) {
    if (!screen) return nullptr;
    const double scale = screen->devicePixelRatio();
    const QRect g = screen->geometry();
    return {{"name", screen->name().toStdString()},
            {"scaleFactor", scale},
            {"position", physical_point(g.topLeft(), scale)},
            {"size", {{"width", int(g.width() * scale)}, {"height", int(g.height() * scale)}}}};
}

Json ok() { return Json(nullptr); }

// Event names under "window:" are the shell's own window events; pages may not forge them.
Result<std::string> page_event_name(const Json& args) {
    std::string name = text_arg(args, "event");
    if (name.empty()) return make_error("an event needs a name");
    if (name.rfind("window:", 0) == 0) return make_error("event names starting with `window:` are reserved");
    return name;
}

Result<Json> create_webview(Shell& shell, WebViewWindow& caller, const Json& args) {
    const std::string label = text_arg(args, "label");
    auto definition = window_definition_from_options(label, args.value("options", Json::object()));
    Result<WebViewWindow*> created = definition ? shell.create_window(definition.value())
                                                : Result<WebViewWindow*>(make_error(definition.error()));
    if (!created) {
        if (caller.bridge())
            caller.bridge()->deliver(QStringLiteral("window:created-error:%1").arg(QString::fromStdString(label)),
                                     QString::fromStdString(Json(created.error()).dump()), {});
        return make_error(created.error());
    }
    return ok();
}

Qt::Edges edges_for(const std::string& direction) {
    static const std::map<std::string, Qt::Edges> edges{
        {"North", Qt::TopEdge},
        {"South", Qt::BottomEdge},
        {"West", Qt::LeftEdge},
        {"East", Qt::RightEdge},
        {"NorthWest", Qt::TopEdge | Qt::LeftEdge},
        {"NorthEast", Qt::TopEdge | Qt::RightEdge},
        {"SouthWest", Qt::BottomEdge | Qt::LeftEdge},
        {"SouthEast", Qt::BottomEdge | Qt::RightEdge},
    };
    auto it = edges.find(direction);
    return it == edges.end() ? Qt::Edges() : it->second;
}

const std::map<std::string_view, Operation>& window_operations() {
    using W = WebViewWindow;
    static const std::map<std::string_view, Operation> table{
        {ops::kEventListen,
         [](Shell&, W& caller, W&, const Json& a) -> Result<Json> {
             caller.bridge()->set_listening(QString::fromStdString(text_arg(a, "event")), true);
             return ok();
         }},
        {ops::kEventUnlisten,
         [](Shell&, W& caller, W&, const Json& a) -> Result<Json> {
             caller.bridge()->set_listening(QString::fromStdString(text_arg(a, "event")), false);
             return ok();
         }},
        {ops::kWindowIsVisible, [](Shell&, W&, W& t, auto&) -> Result<Json> { return Json(t.isVisible()); }},
        {ops::kWindowIsFocused, [](Shell&, W&, W& t, auto&) -> Result<Json> { return Json(t.isActiveWindow()); }},
        {ops::kWindowIsMinimized, [](Shell&, W&, W& t, auto&) -> Result<Json> { return Json(t.isMinimized()); }},
        {ops::kWindowIsMaximized, [](Shell&, W&, W& t, auto&) -> Result<Json> { return Json(t.isMaximized()); }},
        {ops::kWindowIsFullscreen, [](Shell&, W&, W& t, auto&) -> Result<Json> { return Json(t.isFullScreen()); }},
        {ops::kWindowIsAlwaysOnTop, [](Shell&, W&, W& t, auto&) -> Result<Json> { return Json(t.is_always_on_top()); }},
        {ops::kWindowOuterPosition,
         [](Shell&, W&, W& t, auto&) -> Result<Json> {
             return physical_point(t.frameGeometry().topLeft(), t.devicePixelRatioF());
         }},
        {ops::kWindowInnerPosition,
         [](Shell&, W&, W& t, auto&) -> Result<Json> { return physical_point(t.geometry().topLeft(), t.devicePixelRatioF()); }},
        {ops::kWindowInnerSize,
         [](Shell&, W&, W& t, auto&) -> Result<Json> { return Json{{"width", t.width()}, {"height", t.height()}}; }},
        {ops::kWindowOuterSize,
         [](Shell&, W&, W& t, auto&) -> Result<Json> {
             return Json{{"width", t.frameGeometry().width()}, {"height", t.frameGeometry().height()}};
         }},
        {ops::kWindowScaleFactor, [](Shell&, W&, W& t, auto&) -> Result<Json> { return Json(t.devicePixelRatioF()); }},
        {ops::kWindowTitle, [](Shell&, W&, W& t, auto&) -> Result<Json> { return Json(t.windowTitle().toStdString()); }},
        {ops::kWindowTheme,
         [](Shell&, W&, W& t, auto&) -> Result<Json> { return t.theme.empty() ? Json(nullptr) : Json(t.theme); }},
        {ops::kWindowCurrentMonitor, [](Shell&, W&, W& t, auto&) -> Result<Json> { return monitor_json(t.screen()); }},
        {ops::kWindowPrimaryMonitor,
         [](Shell&, W&, W&, auto&) -> Result<Json> { return monitor_json(QGuiApplication::primaryScreen()); }},
        {ops::kWindowAvailableMonitors,
         [](Shell&, W&, W&, auto&) -> Result<Json> {
             Json all = Json::array();
             for (const QScreen* screen : QGuiApplication::screens()) all.push_back(monitor_json(screen));
             return all;
         }},
        {ops::kWindowCursorPosition,
         [](Shell&, W&, W& t, auto&) -> Result<Json> { return physical_point(QCursor::pos(), t.devicePixelRatioF()); }},
        {ops::kWindowClose, [](Shell&, W&, W& t, auto&) -> Result<Json> { t.close(); return ok(); }},
        {ops::kWindowDestroy, [](Shell&, W&, W& t, auto&) -> Result<Json> { t.destroy_window(); return ok(); }},
        {ops::kWindowShow, [](Shell&, W&, W& t, auto&) -> Result<Json> { t.show(); return ok(); }},
        {ops::kWindowHide, [](Shell&, W&, W& t, auto&) -> Result<Json> { t.hide(); return ok(); }},
        {ops::kWindowMinimize, [](Shell&, W&, W& t, auto&) -> Result<Json> { t.showMinimized(); return ok(); }},
        {ops::kWindowUnminimize,
         [](Shell&, W&, W& t, auto&) -> Result<Json> {
             t.setWindowState(t.windowState() & ~Qt::WindowMinimized);
             return ok();
         }},
        {ops::kWindowMaximize, [](Shell&, W&, W& t, auto&) -> Result<Json> { t.showMaximized(); return ok(); }},
        {ops::kWindowUnmaximize,
         [](Shell&, W&, W& t, auto&) -> Result<Json> {
             if (t.isMaximized()) t.showNormal();
             return ok();
         }},
        {ops::kWindowToggleMaximize,
         [](Shell&, W&, W& t, auto&) -> Result<Json> {
             t.isMaximized() ? t.showNormal() : t.showMaximized();
             return ok();
         }},
        {ops::kWindowSetFullscreen,
         [](Shell&, W&, W& t, const Json& a) -> Result<Json> {
             bool_arg(a, "fullscreen") ? t.showFullScreen() : t.showNormal();
             return ok();
         }},
        {ops::kWindowSetFocus,
         [](Shell&, W&, W& t, auto&) -> Result<Json> {
             t.raise();
             t.activateWindow();
             return ok();
         }},
        {ops::kWindowSetAlwaysOnTop,
         [](Shell&, W&, W& t, const Json& a) -> Result<Json> {
             t.set_always_on_top(bool_arg(a, "alwaysOnTop"));
             return ok();
         }},
        {ops::kWindowRequestUserAttention,
         [](Shell&, W&, W& t, const Json& a) -> Result<Json> {
             // Critical (1) asks until the user looks; informational (2) briefly; null stops asking.
             auto kind = number_arg(a, "kind");
             if (kind) QApplication::alert(&t, *kind == 1 ? 0 : 3000);
             return ok();
         }},
        {ops::kWindowSetTitle,
         [](Shell&, W&, W& t, const Json& a) -> Result<Json> {
             t.setWindowTitle(QString::fromStdString(text_arg(a, "title")));
             return ok();
         }},
        {ops::kWindowSetTheme,
         [](Shell&, W&, W& t, const Json& a) -> Result<Json> {
             const std::string theme = text_arg(a, "theme");
             if (!theme.empty() && theme != "dark" && theme != "light") return make_error("unknown theme `" + theme + "`");
             t.theme = theme;
             return ok();
         }},
        {ops::kWindowSetSize,
         [](Shell&, W&, W& t, const Json& a) -> Result<Json> {
             auto width = number_arg(a, "width"), height = number_arg(a, "height");
             if (!width || !height || *width <= 0 || *height <= 0)
                 return make_error("set_size needs a positive width and height");
             t.resize(int(*width), int(*height));
             return ok();
         }},
        {ops::kWindowSetPosition,
         [](Shell&, W&, W& t, const Json& a) -> Result<Json> {
             auto x = number_arg(a, "x"), y = number_arg(a, "y");
             if (!x || !y) return make_error("set_position needs x and y");
             const double scale = t.devicePixelRatioF();
             t.move(int(*x / scale), int(*y / scale));
             return ok();
         }},
        {ops::kWindowCenter,
         [](Shell&, W&, W& t, auto&) -> Result<Json> {
             if (QScreen* screen = t.screen() ? t.screen() : QGuiApplication::primaryScreen())
                 t.move(screen->availableGeometry().center() - t.rect().center());
             return ok();
         }},
        {ops::kWindowStartDragging,
         [](Shell&, W&, W& t, auto&) -> Result<Json> {
             if (!t.windowHandle() || !t.windowHandle()->startSystemMove())
                 return make_error("the window system cannot move this window");
             return ok();
         }},
        {ops::kWindowStartResizeDragging,
         [](Shell&, W&, W& t, const Json& a) -> Result<Json> {
             const Qt::Edges edges = edges_for(text_arg(a, "direction"));
             if (!edges) return make_error("unknown resize direction `" + text_arg(a, "direction") + "`");
             if (!t.windowHandle() || !t.windowHandle()->startSystemResize(edges))
                 return make_error("the window system cannot resize this window");
             return ok();
         }},
    };
    return table;
}

}  // namespace

Result<Json> perform_operation(Shell& shell, WebViewWindow& caller, const std::string& operation,
                               const std::string& target, const Json& args) {
    const auto& identity = shell.manifest().identity;
    if (operation == ops::kAppName) return Json(identity.product_name);
    if (operation == ops::kAppVersion) return Json(identity.version);
    if (operation == ops::kAppIdentifier) return Json(identity.identifier);
    if (operation == ops::kWindowList) {
        Json labels = Json::array();
        for (WebViewWindow* w : shell.windows()) labels.push_back(w->label());
        return labels;
    }
    if (operation == ops::kEventEmit || operation == ops::kEventEmitTo) {
        VELMORIN_TRY(auto name, page_event_name(args));
        const QString payload = QString::fromStdString(args.value("payload", Json()).dump());
        const QString source = QString::fromStdString(caller.label());
        if (operation == ops::kEventEmit)
            shell.emit_all(QString::fromStdString(name), payload, source);
        else
            shell.emit_to(QString::fromStdString(text_arg(args, "target")), QString::fromStdString(name),
                          payload, source);
        return ok();
    }
    if (operation == ops::kWebviewCreate) return create_webview(shell, caller, args);
    if (operation == ops::kOpenerOpenUrl) {
        const std::string url = text_arg(args, "url");
        if (!url_opener_allows(url)) return make_error("the URL opener does not open `" + url + "`");
        if (!QDesktopServices::openUrl(QUrl(QString::fromStdString(url))))
            return make_error("no program could open `" + url + "`");
        return ok();
    }
    auto it = window_operations().find(operation);
    if (it == window_operations().end()) return make_error(operation + " is not supported by this shell");
    WebViewWindow* target_window = target.empty() ? &caller : shell.window(target);
    if (!target_window) return make_error("window not found: " + target);
    return it->second(shell, caller, *target_window, args);
}

}  // namespace velmorin
