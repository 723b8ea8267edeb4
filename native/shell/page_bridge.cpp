/*
 * Checks what a page's script asks for over the web channel and passes it on: commands to the
 * shell's dispatcher, built-in operations to Shell::perform, alerts and confirms to a native box.
 * Every answer goes back as the settled signal under the id the page chose. Refusals and built-in
 * operations settle before the call returns, while dispatched commands and dialogs settle later
 * through the Qt event loop. Events travel the other way through deliver, which lets through the
 * names the page listens to.
 */
#include "shell/page_bridge.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QPointer>

#include "core/access.h"
#include "core/page_message.h"
#include "shell/native_dialogs.h"
#include "shell/shell.h"
#include "shell/webview_window.h"

namespace velmorin {
namespace {

QString json_text(const Json& value) { return QString::fromStdString(value.dump()); }

// Every text a page sent, checked for size before any of it is copied.
Result<void> check_sizes(std::initializer_list<const QString*> texts) {
    // QString::size counts UTF-16 units, not bytes: "é" counts as 1 here, though it takes 2 bytes
    // once it is UTF-8. The first text over the limit ends the check with its error.
    for (const QString* text : texts) {
        VELMORIN_TRY_VOID(check_page_text_size(std::size_t(text->size())));
    }
    return {};
}

// A page's JSON arguments, checked for depth before they are parsed; text that is not JSON reads
// as no arguments.
Result<Json> page_json(const QString& text) {
    const std::string utf8 = text.toStdString();
    VELMORIN_TRY_VOID(check_page_json_depth(utf8));
    // With exceptions off, a syntax error comes back as a discarded value instead of being thrown
    // through the web channel's call.
    Json parsed = Json::parse(utf8, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return Json::object();
    return parsed;
}

}  // namespace

// The window is the QObject parent, so Qt deletes the bridge with it.
PageBridge::PageBridge(Shell& shell, WebViewWindow& window) : QObject(&window), shell_(shell), window_(window) {}

// Reads the page's present URL on each call, because a window may have navigated since its bridge
// was made.
bool PageBridge::caller_is_app_page() const { return is_app_url(window_.page()->url()); }

void PageBridge::invoke(int id, const QString& command, const QString& args_json, bool bytes) {
    if (!caller_is_app_page()) return settle(id, false, json_text("calls are accepted only from the app's pages"));
    if (auto sized = check_sizes({&command, &args_json}); !sized) return settle(id, false, json_text(sized.error()));
    // Toasts only show what their URL carries; they have no use for commands.
    if (label_matches("toast-*", window_.label()))
        return settle(id, false,
                      json_text("Command " + command.toStdString() + " not allowed on window " + window_.label()));
    CommandCall call;
    call.name = command.toStdString();
    call.caller_label = window_.label();
    if (bytes) {
        // Valid base64 is plain ASCII, so the Latin-1 conversion loses nothing: "AQI=" becomes the
        // two bytes 1 and 2.
        QByteArray raw = QByteArray::fromBase64(args_json.toLatin1());
        call.args = Bytes(raw.begin(), raw.end());
    } else {
        const std::string utf8 = args_json.toStdString();
        if (auto deep = check_page_json_depth(utf8); !deep) return settle(id, false, json_text(deep.error()));
        call.args = parse_page_args(utf8);
    }
    // Task commands answer from a worker thread.
    call.answer = [later = settle_later(id)](Result<Json> result) {
        // An error is sent as a JSON string, so the page can parse the text the same way whether
        // the call succeeded or failed.
        later(result.ok(), result ? json_text(result.value()) : json_text(result.error()));
    };
    shell_.dispatch_command(std::move(call));
}

void PageBridge::call(int id, const QString& operation, const QString& target, const QString& args_json) {
    if (!caller_is_app_page()) return settle(id, false, json_text("calls are accepted only from the app's pages"));
    if (auto sized = check_sizes({&operation, &target, &args_json}); !sized)
        return settle(id, false, json_text(sized.error()));
    auto args = page_json(args_json);
    if (!args) return settle(id, false, json_text(args.error()));
    // Runs on the calling thread and returns its result directly, so no check for a changed
    // document is made before settling.
    auto result = shell_.perform(window_, operation.toStdString(), target.toStdString(), args.value());
    settle(id, result.ok(), result ? json_text(result.value()) : json_text(result.error()));
}

void PageBridge::confirmClose() {
    // There is no id to settle here, so a call from any other page is dropped silently.
    if (caller_is_app_page()) window_.confirm_close();
}

void PageBridge::dialog(int id, const QString& kind, const QString& message) {
    if (!caller_is_app_page()) return settle(id, false, json_text("calls are accepted only from the app's pages"));
    if (auto sized = check_sizes({&kind, &message}); !sized) return settle(id, false, json_text(sized.error()));
    // Any kind other than "confirm" gets the single OK button.
    const bool confirm = kind == QLatin1String("confirm");
    DialogSpec box{DialogKind::Info, shell_.manifest().identity.product_name, message.toStdString(),
                   confirm ? std::vector<std::string>{"OK", "Cancel"} : std::vector<std::string>{"OK"}};
    // Cancel is an answer, not a failure, so the call settles as successful with the JSON text
    // "false".
    show_native_dialog(std::move(box), [later = settle_later(id)](bool ok) { later(true, ok ? "true" : "false"); });
}

void PageBridge::settle(int id, bool ok, const QString& json) { emit settled(id, ok, json); }

// The document number is captured now and compared on the Qt thread just before settling. If call
// 1 was made while document_ was 0 and a new document has raised it to 1, the old answer is
// dropped and cannot settle the new page's own call 1. The QPointer turns null when the bridge is
// destroyed, so it must be tested before document_ is read.
std::function<void(bool, const QString&)> PageBridge::settle_later(int id) {
    QPointer<PageBridge> self(this);
    return [self, id, document = document_](bool ok, const QString& json) {
        QMetaObject::invokeMethod(
            qApp,
            [self, id, document, ok, json] {
                if (self && self->document_ == document) self->settle(id, ok, json);
            },
            Qt::QueuedConnection);
    };
}

void PageBridge::deliver(const QString& event, const QString& payload_json, const QString& source) {
    if (listening_.contains(event)) emit delivered(event, payload_json, source);
}

// Names form a set, not a count: listening twice and then stopping once leaves the name off.
void PageBridge::set_listening(const QString& event, bool listening) {
    if (listening)
        listening_.insert(event);
    else
        listening_.remove(event);
}

}  // namespace velmorin
