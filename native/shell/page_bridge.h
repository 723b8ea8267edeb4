#pragma once
// The object a page's injected script talks to over the web channel. One per app page; it knows
// its window's label, so a page cannot speak for another window.

#include <functional>

#include <QObject>
#include <QSet>
#include <QString>

namespace velmorin {

class Shell;
class WebViewWindow;

class PageBridge : public QObject {
    Q_OBJECT
public:
    PageBridge(Shell& shell, WebViewWindow& window);

    // A command call; `args_json` holds the named arguments, or base64 of a byte body.
    Q_INVOKABLE void invoke(int id, const QString& command, const QString& args_json, bool bytes);
    // A built-in operation on the window labelled `target` (empty: the caller's own window).
    Q_INVOKABLE void call(int id, const QString& operation, const QString& target, const QString& args_json);

    // Hands an event to the page when it listens to that name.
    void deliver(const QString& event, const QString& payload_json, const QString& source);
    void set_listening(const QString& event, bool listening);
    bool is_listening(const QString& event) const { return listening_.contains(event); }
    // A new document: the old one's listeners go, and so do the answers still owed to it, since
    // the new document numbers its calls from 1 again and would take them for its own.
    void new_document() {
        listening_.clear();
        ++document_;
    }

    // The page's close-requested handlers ran and none prevented the close.
    Q_INVOKABLE void confirmClose();
    // window.alert (no answer awaited) and window.confirm (settles `id` with true or false).
    Q_INVOKABLE void dialog(int id, const QString& kind, const QString& message);

signals:
    void settled(int id, bool ok, const QString& json);
    void delivered(const QString& event, const QString& payload_json, const QString& source);

private:
    bool caller_is_app_page() const;
    void settle(int id, bool ok, const QString& json);
    // Settles `id` later, from the Qt thread, unless the window or its document has gone by then.
    std::function<void(bool, const QString&)> settle_later(int id);

    Shell& shell_;
    WebViewWindow& window_;
    QSet<QString> listening_;
    unsigned document_ = 0;
};

}  // namespace velmorin
