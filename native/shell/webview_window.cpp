#include "shell/webview_window.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QWebChannel>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWindow>

#include <cstdio>

#include "core/access.h"
#include "core/redact.h"
#include "core/window_options.h"
#include "shell/page_bridge.h"
#include "shell/shell.h"

namespace velmorin {

QUrl page_url_for(const std::string& url) {
    if (classify_window_url(url) == PageKind::Outside) return QUrl(QString::fromStdString(url));
    QString path = QString::fromStdString(url);
    if (!path.startsWith('/')) path.prepend('/');
    return QUrl(QStringLiteral("%1://%2%3").arg(kAppScheme, kAppHost, path));
}

bool is_app_url(const QUrl& url) { return url.scheme() == kAppScheme && url.host() == kAppHost; }

namespace {

CaptureKind capture_kind(QWebEnginePage::Feature feature) {
    switch (feature) {
        case QWebEnginePage::MediaAudioCapture: return CaptureKind::Microphone;
        case QWebEnginePage::MediaVideoCapture: return CaptureKind::Camera;
        case QWebEnginePage::MediaAudioVideoCapture: return CaptureKind::MicrophoneAndCamera;
        case QWebEnginePage::DesktopVideoCapture: return CaptureKind::Screen;
        case QWebEnginePage::DesktopAudioVideoCapture: return CaptureKind::ScreenWithAudio;
        default: return CaptureKind::Other;
    }
}

std::string origin_of(const QUrl& url) {
    QString origin = QStringLiteral("%1://%2").arg(url.scheme(), url.host());
    if (url.port() != -1) origin += QStringLiteral(":%1").arg(url.port());
    return origin.toStdString();
}

}  // namespace

ShellPage::ShellPage(QWebEngineProfile* profile, bool app_page, QString label, QObject* parent)
    : QWebEnginePage(profile, parent), app_page_(app_page), label_(std::move(label)) {
    // The engine asks before a page captures; the answer comes from the access rules, never a prompt.
    connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl& origin, Feature feature) {
        const std::string app_origin = std::string(kAppScheme) + "://" + kAppHost;
        const bool granted = app_page_ && may_capture(label_.toStdString(), origin_of(origin), app_origin, capture_kind(feature));
        if (!granted) std::fprintf(stderr, "[%s] capture refused for %s\n", qPrintable(label_), origin_of(origin).c_str());
        setFeaturePermission(origin, feature, granted ? PermissionGrantedByUser : PermissionDeniedByUser);
    });
}

bool ShellPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool is_main_frame) {
    // An app page never leaves the app's scheme, so no outside document ever sees the bridge.
    if (app_page_ && is_main_frame) return is_app_url(url);
    // An outside page never reaches the app's scheme, whose documents would run with the app's
    // origin and its storage.
    if (!app_page_) return url.scheme() != QLatin1String(kAppScheme);
    return true;
}

QWebEnginePage* ShellPage::createWindow(WebWindowType) { return nullptr; }

void ShellPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                         const QString& source) {
    if (level == InfoMessageLevel) return;
    // Pages log URLs and answers that can carry the session token or other secrets.
    const std::string text = redact_secrets(message.toStdString());
    const std::string from = redact_secrets(source.toStdString());
    std::fprintf(stderr, "[%s] %s (%s:%d)\n", qPrintable(label_), text.c_str(), from.c_str(), line);
}

WebViewWindow::WebViewWindow(Shell& shell, const WindowDefinition& definition, QWebEngineProfile* profile)
    : shell_(shell), label_(definition.label) {
    setAttribute(Qt::WA_DeleteOnClose);
    const QUrl url = page_url_for(definition.url);
    const bool app_page = is_app_url(url);
    auto* page = new ShellPage(profile, app_page, QString::fromStdString(label_), this);
    if (app_page) {
        // The app's own pages play their chimes and call tones without waiting for a click.
        page->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
        // Without it the engine refuses every screen capture before asking; the access rules
        // still decide each one.
        page->settings()->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, true);
        // Copying an image or a text goes through the clipboard interface, which the engine
        // refuses without it; reading the clipboard stays off.
        page->settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
        bridge_ = new PageBridge(shell_, *this);
        attach_channel(page);
        // A new document starts a new channel: answers still on their way to the old one, and the
        // old document's listeners, must not reach it.
        connect(page, &QWebEnginePage::loadStarted, this, [this, page] {
            bridge_->new_document();
            attach_channel(page);
        });
        QWebEngineScript script;
        script.setName(QStringLiteral("velmorin-bridge"));
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        script.setRunsOnSubFrames(false);
        script.setSourceCode(shell_.page_scripts_for(label_));
        page->scripts().insert(script);
    }
    setPage(page);

    setWindowTitle(QString::fromStdString(definition.title));
    Qt::WindowFlags flags = windowFlags();
    if (!definition.decorations) flags |= Qt::FramelessWindowHint;
    if (!definition.shadow) flags |= Qt::NoDropShadowWindowHint;
    if (definition.always_on_top) flags |= Qt::WindowStaysOnTopHint;
    if (definition.skip_taskbar) flags |= Qt::Tool;
    if (!definition.maximizable) flags &= ~Qt::WindowMaximizeButtonHint;
    setWindowFlags(flags);
    if (!definition.focus) setAttribute(Qt::WA_ShowWithoutActivating);
    if (definition.transparent) {
        setAttribute(Qt::WA_TranslucentBackground);
        page->setBackgroundColor(Qt::transparent);
    }
    if (definition.theme) theme = *definition.theme == Theme::Dark ? "dark" : "light";
    if (definition.min_width || definition.min_height)
        setMinimumSize(window_extent(definition.min_width.value_or(0)), window_extent(definition.min_height.value_or(0)));
    resize(window_extent(definition.width), window_extent(definition.height));
    if (definition.center) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
    }
    load(url);
    if (definition.visible) show();
}

WebViewWindow::~WebViewWindow() { shell_.forget_window(label_); }

void WebViewWindow::attach_channel(QWebEnginePage* page) {
    QWebChannel* old = channel_;
    channel_ = new QWebChannel(page);
    channel_->registerObject(QStringLiteral("velmorin"), bridge_);
    page->setWebChannel(channel_);
    if (old) old->deleteLater();
}

void WebViewWindow::set_always_on_top(bool on) {
    // Changing a shown widget's flags recreates its native window; the window's own flag only
    // updates the window manager's state.
    if (QWindow* handle = windowHandle(); handle && isVisible())
        handle->setFlag(Qt::WindowStaysOnTopHint, on);
    else
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
}

bool WebViewWindow::is_always_on_top() const {
    if (QWindow* handle = windowHandle()) return handle->flags().testFlag(Qt::WindowStaysOnTopHint);
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void WebViewWindow::destroy_window() {
    closing_ = true;
    close();
}

void WebViewWindow::confirm_close() { destroy_window(); }

void WebViewWindow::deliver_window_event(const char* name, const QString& payload_json) {
    shell_.emit_all(QStringLiteral("window:%1:%2").arg(QLatin1String(name), QString::fromStdString(label_)),
                    payload_json);
}

void WebViewWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) {
        const bool focused = isActiveWindow();
        shell_.window_event({label_, focused ? WindowEventKind::Focused : WindowEventKind::Unfocused});
        deliver_window_event("focus-changed", focused ? QStringLiteral("true") : QStringLiteral("false"));
        if (focused) deliver_window_event("focus", QStringLiteral("null"));
    }
    QWebEngineView::changeEvent(event);
}

void WebViewWindow::closeEvent(QCloseEvent* event) {
    // A page that listens to its own close request decides; its handlers answer through
    // confirm_close() unless one of them prevents it.
    const QString request = QStringLiteral("window:close-requested:%1").arg(QString::fromStdString(label_));
    if (!closing_ && bridge_ && bridge_->is_listening(request)) {
        event->ignore();
        bridge_->deliver(request, QStringLiteral("null"), {});
        return;
    }
    QWebEngineView::closeEvent(event);
}

void WebViewWindow::contextMenuEvent(QContextMenuEvent* event) {
    // An outside page keeps the engine's menu. An app page shows only its own menus (a page that
    // shows one prevents the engine's): the engine's navigation and page items are not offered,
    // and a text field keeps just its editing actions, so that pasting with the mouse still works.
    if (!bridge_) {
        QWebEngineView::contextMenuEvent(event);
        return;
    }
    const QWebEngineContextMenuRequest* request = lastContextMenuRequest();
    if (!request || !request->isContentEditable()) return;
    using Flag = QWebEngineContextMenuRequest::EditFlag;
    const std::pair<QWebEnginePage::WebAction, Flag> edits[] = {
        {QWebEnginePage::Undo, Flag::CanUndo}, {QWebEnginePage::Redo, Flag::CanRedo},
        {QWebEnginePage::Cut, Flag::CanCut},   {QWebEnginePage::Copy, Flag::CanCopy},
        {QWebEnginePage::Paste, Flag::CanPaste}, {QWebEnginePage::SelectAll, Flag::CanSelectAll},
    };
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto& [action, flag] : edits) {
        if (action == QWebEnginePage::Cut || action == QWebEnginePage::SelectAll) menu->addSeparator();
        QAction* item = pageAction(action);
        item->setEnabled(request->editFlags().testFlag(flag));
        menu->addAction(item);
    }
    menu->popup(event->globalPos());
}

void WebViewWindow::resizeEvent(QResizeEvent* event) {
    QWebEngineView::resizeEvent(event);
    deliver_window_event("resized", QStringLiteral("{\"width\":%1,\"height\":%2}").arg(width()).arg(height()));
}

}  // namespace velmorin
