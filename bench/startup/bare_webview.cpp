// The baseline for the start-up benchmark: a Qt web-engine window that loads one static page and
// shows itself once the page has loaded, with the same Chromium switches and window shape as the app.

#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

#include "shell/chromium_switches.h"

namespace {

char* qt_argv[] = {const_cast<char*>("BareWebView"), nullptr};
int qt_argc = 1;

const char* page_html =
    "<!doctype html><html><head><meta charset=utf-8><title>BareWebView</title></head>"
    "<body style='font-family:sans-serif;background:#1e1f22;color:#ddd'>"
    "<h1>Bare web view</h1><p>One static page.</p></body></html>";

}  // namespace

int main() {
    velmorin::add_chromium_switches();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(qt_argc, qt_argv);

    QWebEngineView view;
    view.setWindowTitle(QStringLiteral("BareWebView"));
    view.setWindowFlag(Qt::FramelessWindowHint);
    view.resize(384, 488);
    QObject::connect(&view, &QWebEngineView::loadFinished, &view, [&view](bool) { view.show(); });
    view.setHtml(QString::fromUtf8(page_html), QUrl(QStringLiteral("about:blank")));
    return app.exec();
}
