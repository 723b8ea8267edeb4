#pragma once
// A top-level window holding one web view, known to the shell by its label.

#include <QWebEnginePage>
#include <QWebEngineView>

#include <string>

#include "core/manifest.h"

class QWebChannel;

namespace velmorin {

class PageBridge;
class Shell;

class WebViewWindow : public QWebEngineView {
    Q_OBJECT
public:
    WebViewWindow(Shell& shell, const WindowDefinition& definition, QWebEngineProfile* profile);
    ~WebViewWindow() override;

    const std::string& label() const { return label_; }
    // Null for a window that shows an outside page: such a page gets no bridge at all.
    PageBridge* bridge() const { return bridge_; }

    void set_always_on_top(bool on);
    bool is_always_on_top() const;
    // Closes without asking the page first.
    void destroy_window();
    // The page's close-requested handlers ran and none of them prevented the close.
    void confirm_close();

    std::string theme;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void attach_channel(QWebEnginePage* page);
    // A window event for the pages that listen to this window: "window:<name>:<label>".
    void deliver_window_event(const char* name, const QString& payload_json);

    Shell& shell_;
    std::string label_;
    PageBridge* bridge_ = nullptr;
    QWebChannel* channel_ = nullptr;
    bool closing_ = false;
};

// The page of a window: app pages stay on the app's scheme and open no windows of their own.
class ShellPage : public QWebEnginePage {
    Q_OBJECT
public:
    ShellPage(QWebEngineProfile* profile, bool app_page, QString label, QObject* parent);
    bool is_app_page() const { return app_page_; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;

private:
    bool app_page_;
    QString label_;
};

// The URL a definition's `url` loads: an app page on the app's scheme, or an outside http(s) page.
QUrl page_url_for(const std::string& url);
bool is_app_url(const QUrl& url);

}  // namespace velmorin
