/*
 * Carries out the operations a page calls by name, from one static table that gives a name its
 * body and says whether it acts on a window or on the app. perform_operation finds the entry,
 * settles the target window, checks that the caller may act on it, and runs the body with a Call
 * that bundles shell, caller, target and arguments. A body answers with a Json value, null when
 * there is nothing to report, or with a failure. shell_implements reads the same table. Beyond
 * constant tables nothing is kept here: changes land in the windows, their bridges or the shell.
 */
#include "shell/window_operations.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWindow>

#include <functional>
#include <map>

#include "core/access.h"
#include "core/lifecycle_rules.h"
#include "core/redact.h"
#include "core/window_options.h"
#include "shell/page_bridge.h"
#include "shell/shell.h"
#include "shell/webview_window.h"

namespace velmorin {
namespace {

// A text argument that may be left out (or null) for the empty text.
Result<std::string> text_arg(const ArgReader& args, std::string_view key) {
    // A failed read is passed on to the caller of text_arg; a key that is merely left out is no
    // failure. Code that cannot work with an empty text has to test for it, as page_event_name
    // does.
    VELMORIN_TRY(auto text, args.optional_string(key));
    return text.value_or(std::string());
}

// Turns Qt's logical pixels into physical ones. The cast drops the fraction toward zero: x 101 at
// scale 1.25 is 126.25 and becomes 126, and x -101 becomes -126.
Json physical_point(const QPoint& logical, double scale) {
    return {{"x", int(logical.x() * scale)}, {"y", int(logical.y() * scale)}};
}

// A missing screen gives JSON null, so callers can pass on what Qt returns unchecked. Position and
// size are scaled by the screen's own ratio: 1920x1080 logical at 1.25 is reported as 2400x1350.
Json monitor_json(const QScreen* screen) {
    if (!screen) return nullptr;
    const double scale = screen->devicePixelRatio();
    const QRect g = screen->geometry();
    return {{"name", screen->name().toStdString()},
            {"scaleFactor", scale},
            {"position", physical_point(g.topLeft(), scale)},
            {"size", {{"width", int(g.width() * scale)}, {"height", int(g.height() * scale)}}}};
}

// The answer of an operation that has nothing to report: success with a null value, as opposed to
// a failure.
Json ok() { return Json(nullptr); }

// The shell's own events (window events, the quit request, update progress) are not the pages' to send.
Result<std::string> page_event_name(const ArgReader& args) {
    // A left-out name arrives here as empty text, so the one test for emptiness covers both cases.
    VELMORIN_TRY(std::string name, text_arg(args, "event"));
    if (name.empty()) return make_error("an event needs a name");
    if (is_shell_event(name)) return make_error("the event name `" + name + "` is reserved for the shell");
    return name;
}

// One call of an operation: the shell, the calling page's window, the window it acts on (the
// caller's own when the call names none) and its arguments.
struct Call {
    // These are references, and `args` refers to a reader local to perform_operation, so a Call is
    // good only while the body runs. A body that defers work must copy what it needs.
    Shell& shell;
    WebViewWindow& caller;
    WebViewWindow& target;
    const ArgReader& args;
};

// Left-out options become an empty object, so window_definition_from_options is the one place that
// decides what a window with no options looks like.
Result<WindowDefinition> requested_window(const ArgReader& args) {
    VELMORIN_TRY(std::string label, text_arg(args, "label"));
    VELMORIN_TRY(const Json* options, args.optional_value("options"));
    return window_definition_from_options(label, options ? *options : Json::object());
}

Result<Json> create_webview(const Call& c) {
    // The page hears of a failure by the label it asked for, whatever else was wrong.
    const auto asked = c.args.optional_string("label");
    // A label that is missing or cannot be read counts as empty here without ending the call:
    // requested_window reads it again and reports the failure, which then takes the common error
    // path below.
    const std::string label = asked && asked.value() ? *asked.value() : std::string();
    auto definition = requested_window(c.args);
    // A bad definition and a failed creation are folded into one result, so the event below is
    // sent for both. The definition's failure is moved out because it is not needed afterwards.
    Result<WebViewWindow*> created = definition ? c.shell.create_window(definition.value())
                                                : Result<WebViewWindow*>(std::move(definition).failure());
    if (!created) {
        // The failure goes out twice: as an event named after the asked-for label, for example
        // `window:created-error:about`, and as the result of the call itself. A caller without a
        // bridge gets just the result.
        if (c.caller.bridge())
            c.caller.bridge()->deliver(QStringLiteral("window:created-error:%1").arg(QString::fromStdString(label)),
                                       QString::fromStdString(Json(created.error()).dump()), {});
        return std::move(created).failure();
    }
    return ok();
}

// Serves both emit operations. The name is checked before anything is sent, so a reserved or empty
// one reaches no page, and the caller's label goes along as the source.
Result<Json> emit_event(const Call& c, bool to_target) {
    VELMORIN_TRY(auto name, page_event_name(c.args));
    VELMORIN_TRY(const Json* sent, c.args.optional_value("payload"));
    // A left-out payload is sent as the JSON text `null`, so receivers get valid JSON either way.
    const QString payload = QString::fromStdString(sent ? sent->dump() : Json().dump());
    const QString source = QString::fromStdString(c.caller.label());
    if (to_target) {
        // This target is an ordinary argument of the call, not the window label that
        // perform_operation resolves: emit_to acts on the app, so a label with no window is not
        // refused here.
        VELMORIN_TRY(std::string target, text_arg(c.args, "target"));
        c.shell.emit_to(QString::fromStdString(target), QString::fromStdString(name), payload, source);
    } else
        c.shell.emit_all(QString::fromStdString(name), payload, source);
    return ok();
}

// The URL must pass url_opener_allows before the desktop sees it. Success means that the request
// was handed over, not that the page was loaded.
Result<Json> open_url(const Call& c) {
    VELMORIN_TRY(std::string url, text_arg(c.args, "url"));
    // The error reaches the page and its logs, so it never quotes the token a URL may carry.
    if (!url_opener_allows(url)) return make_error("the URL opener does not open `" + url_for_message(url) + "`");
    if (!QDesktopServices::openUrl(QUrl(QString::fromStdString(url))))
        return make_error("no program could open `" + url_for_message(url) + "`");
    return ok();
}

Result<Json> set_listening(const Call& c, bool listening) {
    // The name does not go through page_event_name: pages may not send the shell's own events, but
    // they have to be able to listen to them.
    VELMORIN_TRY(std::string event, text_arg(c.args, "event"));
    c.caller.bridge()->set_listening(QString::fromStdString(event), listening);
    return ok();
}

// Names are matched exactly, case included. An unknown one gives an empty set of edges, which
// start_resize_dragging takes as its sign to refuse the call.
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

// Whether an operation acts on a window, the one its call names, or on the app as a whole, where
// no window name is looked at.
enum class Acts { OnApp, OnWindow };

// `acts` decides how perform_operation fills in the Call: for OnApp the target is simply the
// caller and may_act_on is not consulted, so such a body should not treat `target` as a window the
// page chose.
struct Operation {
    Acts acts;
    std::function<Result<Json>(const Call&)> body;
};

// Every built-in operation the shell implements, by the name pages call it with. The access
// table grants only operations of this table.
const std::map<std::string_view, Operation, std::less<>>& operations() {
    using enum Acts;
    // Built on the first call and constant afterwards. The keys are views, so they must point to
    // text that outlives the table, as string literals do. A body that can fail names Result<Json>
    // as its return type, because a failure and a plain Json would otherwise be deduced as
    // different types.
    static const std::map<std::string_view, Operation, std::less<>> table{
        {"app:name", {OnApp, [](const Call& c) { return Json(c.shell.manifest().identity.product_name); }}},
        {"app:version", {OnApp, [](const Call& c) { return Json(c.shell.manifest().identity.version); }}},
        {"app:identifier", {OnApp, [](const Call& c) { return Json(c.shell.manifest().identity.identifier); }}},
        {"event:emit", {OnApp, [](const Call& c) { return emit_event(c, false); }}},
        {"event:emit_to", {OnApp, [](const Call& c) { return emit_event(c, true); }}},
        {"event:listen", {OnApp, [](const Call& c) { return set_listening(c, true); }}},
        {"event:unlisten", {OnApp, [](const Call& c) { return set_listening(c, false); }}},
        {"webview:create", {OnApp, create_webview}},
        {"opener:open_url", {OnApp, open_url}},
        {"window:list",
         {OnApp,
          [](const Call& c) {
              Json labels = Json::array();
              for (WebViewWindow* w : c.shell.windows()) labels.push_back(w->label());
              return labels;
          }}},
        {"window:is_visible", {OnWindow, [](const Call& c) { return Json(c.target.isVisible()); }}},
        {"window:is_focused", {OnWindow, [](const Call& c) { return Json(c.target.isActiveWindow()); }}},
        {"window:is_minimized", {OnWindow, [](const Call& c) { return Json(c.target.isMinimized()); }}},
        {"window:is_maximized", {OnWindow, [](const Call& c) { return Json(c.target.isMaximized()); }}},
        {"window:is_fullscreen", {OnWindow, [](const Call& c) { return Json(c.target.isFullScreen()); }}},
        {"window:is_always_on_top", {OnWindow, [](const Call& c) { return Json(c.target.is_always_on_top()); }}},
        {"window:outer_position",
         {OnWindow,
          [](const Call& c) {
              // The corner includes the window frame, which is also what move() places, so this
              // value is the counterpart of what set_position takes. The inner position starts
              // from geometry(), which leaves the frame out.
              return physical_point(c.target.frameGeometry().topLeft(), c.target.devicePixelRatioF());
          }}},
        {"window:inner_position",
         {OnWindow,
          [](const Call& c) { return physical_point(c.target.geometry().topLeft(), c.target.devicePixelRatioF()); }}},
        {"window:inner_size",
         {OnWindow, [](const Call& c) { return Json{{"width", c.target.width()}, {"height", c.target.height()}}; }}},
        {"window:outer_size",
         {OnWindow,
          [](const Call& c) {
              // Sizes stay in logical pixels while positions are scaled: at scale 1.5 a frame 800
              // wide at x 100 is reported with width 800 and x 150. set_size matches this and
              // applies no scale either.
              const QRect frame = c.target.frameGeometry();
              return Json{{"width", frame.width()}, {"height", frame.height()}};
          }}},
        {"window:scale_factor", {OnWindow, [](const Call& c) { return Json(c.target.devicePixelRatioF()); }}},
        {"window:title", {OnWindow, [](const Call& c) { return Json(c.target.windowTitle().toStdString()); }}},
        {"window:theme",
         {OnWindow, [](const Call& c) { return c.target.theme.empty() ? Json(nullptr) : Json(c.target.theme); }}},
        {"window:current_monitor", {OnWindow, [](const Call& c) { return monitor_json(c.target.screen()); }}},
        {"window:primary_monitor", {OnWindow, [](const Call&) { return monitor_json(QGuiApplication::primaryScreen()); }}},
        {"window:available_monitors",
         {OnWindow,
          [](const Call&) {
              Json all = Json::array();
              for (const QScreen* screen : QGuiApplication::screens()) all.push_back(monitor_json(screen));
              return all;
          }}},
        {"window:cursor_position",
         {OnWindow, [](const Call& c) { return physical_point(QCursor::pos(), c.target.devicePixelRatioF()); }}},
        {"window:close", {OnWindow, [](const Call& c) { c.target.close(); return ok(); }}},
        {"window:destroy", {OnWindow, [](const Call& c) { c.target.destroy_window(); return ok(); }}},
        {"window:show", {OnWindow, [](const Call& c) { c.target.show(); return ok(); }}},
        {"window:hide",
         {OnWindow,
          [](const Call& c) -> Result<Json> {
              // With no tray to bring it back from, a hidden main window would be out of reach.
              if (c.target.label() == kMainLabel && !QSystemTrayIcon::isSystemTrayAvailable())
                  return make_error(std::string(kNoTrayToHideToText));
              c.target.hide();
              return ok();
          }}},
        {"window:minimize", {OnWindow, [](const Call& c) { c.target.showMinimized(); return ok(); }}},
        {"window:unminimize",
         {OnWindow,
          [](const Call& c) {
              // Clears just the minimized flag, so a window that was maximized before it was
              // minimized comes back maximized; showNormal would drop that state too.
              c.target.setWindowState(c.target.windowState() & ~Qt::WindowMinimized);
              return ok();
          }}},
        {"window:maximize", {OnWindow, [](const Call& c) { c.target.showMaximized(); return ok(); }}},
        {"window:unmaximize",
         {OnWindow,
          [](const Call& c) {
              // The test matters because showNormal also ends full screen and minimizing and shows
              // a hidden window. A window that is not maximized is left as it is.
              if (c.target.isMaximized()) c.target.showNormal();
              return ok();
          }}},
        {"window:toggle_maximize",
         {OnWindow,
          [](const Call& c) {
              c.target.isMaximized() ? c.target.showNormal() : c.target.showMaximized();
              return ok();
          }}},
        {"window:set_fullscreen",
         {OnWindow,
          [](const Call& c) -> Result<Json> {
              VELMORIN_TRY(auto fullscreen, c.args.optional_boolean("fullscreen"));
              // A left-out flag means leaving full screen. showNormal clears the maximized state
              // as well, so the window returns to its normal size.
              fullscreen.value_or(false) ? c.target.showFullScreen() : c.target.showNormal();
              return ok();
          }}},
        {"window:set_focus",
         {OnWindow,
          [](const Call& c) {
              // Raising changes the stacking order and activating asks for the keyboard focus;
              // neither implies the other on every platform. The window system may decline the
              // focus, and the call still succeeds.
              c.target.raise();
              c.target.activateWindow();
              return ok();
          }}},
        {"window:set_always_on_top",
         {OnWindow,
          [](const Call& c) -> Result<Json> {
              VELMORIN_TRY(auto on, c.args.optional_boolean("alwaysOnTop"));
              c.target.set_always_on_top(on.value_or(false));
              return ok();
          }}},
        {"window:request_user_attention",
         {OnWindow,
          [](const Call& c) -> Result<Json> {
              // Critical (1) asks until the user looks; informational (2) briefly; null stops asking.
              VELMORIN_TRY(auto kind, c.args.optional_number("kind"));
              // Qt takes a duration of 0 as "until the window becomes active"; another kind alerts
              // for 3000 milliseconds.
              if (kind) QApplication::alert(&c.target, *kind == 1 ? 0 : 3000);
              return ok();
          }}},
        {"window:set_title",
         {OnWindow,
          [](const Call& c) -> Result<Json> {
              VELMORIN_TRY(std::string title, text_arg(c.args, "title"));
              c.target.setWindowTitle(QString::fromStdString(title));
              return ok();
          }}},
        {"window:set_theme",
         {OnWindow,
          [](const Call& c) -> Result<Json> {
              VELMORIN_TRY(const std::string theme, text_arg(c.args, "theme"));
              // Checked before storing, so a refused name leaves the old theme in place. Empty
              // text is accepted, and window:theme then answers null.
              if (!theme.empty() && theme != "dark" && theme != "light")
                  return make_error("unknown theme `" + theme + "`");
              c.target.theme = theme;
              return ok();
          }}},
        {"window:set_size",
         {OnWindow,
          [](const Call& c) -> Result<Json> {
              VELMORIN_TRY(auto width, c.args.optional_number("width"));
              VELMORIN_TRY(auto height, c.args.optional_number("height"));
              // Both numbers must be present and above zero before the window is touched: width
              // 800 without a height changes nothing and returns the error.
              if (!width || !height || *width <= 0 || *height <= 0)
                  return make_error("set_size needs a positive width and height");
              c.target.resize(window_extent(*width), window_extent(*height));
              return ok();
          }}},
        {"window:set_min_size",
         {OnWindow,
          [](const Call& c) -> Result<Json> {
              VELMORIN_TRY(auto width, c.args.optional_number("width"));
              VELMORIN_TRY(auto height, c.args.optional_number("height"));
              // No size: no minimum.
              if (!width && !height) {
                  c.target.setMinimumSize(0, 0);
                  return ok();
              }
              // Reached when at least one number was given, so a lone width is an error and does
              // not count as clearing the minimum.
              if (!width || !height || *width <= 0 || *height <= 0)
                  return make_error("set_min_size needs a positive width and height, or neither");
              c.target.setMinimumSize(window_extent(*width), window_extent(*height));
              return ok();
          }}},
        {"window:set_position",
         {OnWindow,
          [](const Call& c) -> Result<Json> {
              VELMORIN_TRY(auto x, c.args.optional_number("x"));
              VELMORIN_TRY(auto y, c.args.optional_number("y"));
              if (!x || !y) return make_error("set_position needs x and y");
              // Takes physical pixels and divides, since move() works in logical ones: x 300 at
              // scale 1.5 becomes 200. Negative values are let through, as a screen to the left of
              // or above the primary one has such coordinates.
              const double scale = c.target.devicePixelRatioF();
              c.target.move(window_coordinate(*x / scale), window_coordinate(*y / scale));
              return ok();
          }}},
        {"window:center",
         {OnWindow,
          [](const Call& c) {
              WebViewWindow& t = c.target;
              // Uses the area free of panels and docks. With 1920x1040 available at the origin and
              // an 800x600 window, the centers are (959,519) and (399,299), so it moves to
              // (560,220). With no screen at all the call succeeds and moves nothing.
              if (QScreen* screen = t.screen() ? t.screen() : QGuiApplication::primaryScreen())
                  t.move(screen->availableGeometry().center() - t.rect().center());
              return ok();
          }}},
        {"window:start_dragging",
         {OnWindow,
          [](const Call& c) -> Result<Json> {
              // The native handle is null until the window has been created on the platform, so it
              // is tested before use. startSystemMove returns false where the platform does not
              // support such a move.
              if (!c.target.windowHandle() || !c.target.windowHandle()->startSystemMove())
                  return make_error("the window system cannot move this window");
              return ok();
          }}},
        {"window:start_resize_dragging",
         {OnWindow,
          [](const Call& c) -> Result<Json> {
              VELMORIN_TRY(const std::string direction, text_arg(c.args, "direction"));
              const Qt::Edges edges = edges_for(direction);
              // Without this test an unknown direction would ask the window system for a resize
              // with no edge to pull.
              if (!edges) return make_error("unknown resize direction `" + direction + "`");
              if (!c.target.windowHandle() || !c.target.windowHandle()->startSystemResize(edges))
                  return make_error("the window system cannot resize this window");
              return ok();
          }}},
    };
    return table;
}

}  // namespace

Result<Json> perform_operation(Shell& shell, WebViewWindow& caller, const std::string& operation,
                               const std::string& target, const Json& args) {
    auto it = operations().find(operation);
    if (it == operations().end()) return make_error(operation + " is not supported by this shell");
    const Operation& op = it->second;
    const ArgReader reader(operation, args);
    // Settled before the target is looked up, so an app operation runs even if the call names a
    // window that does not exist.
    if (op.acts == Acts::OnApp) return op.body({shell, caller, caller, reader});
    // An empty label means the caller's own window. Another label may match no window, so the
    // pointer is tested before it is used for the permission check and the body.
    WebViewWindow* target_window = target.empty() ? &caller : shell.window(target);
    if (!target_window) return make_error("window not found: " + target);
    // The one place where window operations are checked against their target, the caller's own
    // window included. The bodies rely on it and do not check again.
    if (!may_act_on(caller.label(), target_window->label(), operation))
        return make_error(operation + " not allowed on window " + target_window->label() + " from window " +
                          caller.label());
    return op.body({shell, caller, *target_window, reader});
}

// Asks the table that perform_operation dispatches from, so the two cannot disagree about a name.
bool shell_implements(std::string_view operation) { return operations().contains(operation); }

}  // namespace velmorin
