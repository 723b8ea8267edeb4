#include "shell/webview_window.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <cstdio>

#include "shell/page_bridge.h"
#include "shell/shell.h"

namespace velmorin {

QUrl page_url_for(const std::string& url) {
    QUrl parsed(QString::fromStdString(url));
    if (parsed.scheme() == "http" || parsed.scheme() == "https") return parsed;
    QString path = QString::fromStdString(url);
    if (!path.startsWith('/')) path.prepend('/');
    return QUrl(QStringLiteral("%1://%2%3").arg(kAppScheme, kAppHost, path));
}

bool is_app_url(const QUrl& url) { return url.scheme() == kAppScheme && url.host() == kAppHost; }

ShellPage::ShellPage(QWebEngineProfile* profile, bool app_page, QString label, QObject* parent)
    : QWebEnginePage(profile, parent), app_page_(app_page), label_(std::move(label)) {}

bool ShellPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool is_main_frame) {
    // An app page never leaves the app's scheme, so no outside document ever sees the bridge.
    if (app_page_ && is_main_frame) return is_app_url(url);
    return true;
}

QWebEnginePage* ShellPage::createWindow(WebWindowType) { return nullptr; }

void ShellPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                         const QString& source) {
    if (level == InfoMessageLevel) return;
    std::fprintf(stderr, "[%s] %s (%s:%d)\n", qPrintable(label_), qPrintable(message), qPrintable(source), line);
}

WebViewWindow::WebViewWindow(Shell& shell, const WindowDefinition& definition, QWebEngineProfile* profile)
    : shell_(shell), label_(definition.label) {
    setAttribute(Qt::WA_DeleteOnClose);
    const QUrl url = page_url_for(definition.url);
    const bool app_page = is_app_url(url);
    auto* page = new ShellPage(profile, app_page, QString::fromStdString(label_), this);
    if (app_page) {
        bridge_ = new PageBridge(shell_, *this);
        channel_ = new QWebChannel(page);
        channel_->registerObject(QStringLiteral("velmorin"), bridge_);
        page->setWebChannel(channel_);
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
    if (!definition.decorations) setWindowFlag(Qt::FramelessWindowHint);
    if (definition.transparent) {
        setAttribute(Qt::WA_TranslucentBackground);
        page->setBackgroundColor(Qt::transparent);
    }
    if (definition.min_width || definition.min_height)
        setMinimumSize(int(definition.min_width.value_or(0)), int(definition.min_height.value_or(0)));
    resize(int(definition.width), int(definition.height));
    if (definition.center) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect area = screen->availableGeometry();
            move(area.center() - rect().center());
        }
    }
    load(url);
    if (definition.visible) show();
}

WebViewWindow::~WebViewWindow() { shell_.forget_window(label_); }

void WebViewWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange)
        shell_.window_event({label_, isActiveWindow() ? WindowEventKind::Focused : WindowEventKind::Unfocused});
    QWebEngineView::changeEvent(event);
}

}  // namespace velmorin
