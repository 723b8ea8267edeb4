#include "shell/shell_app_handle.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <cstdio>
#include <thread>

#include "commands/remote_control.h"
#include "core/lifecycle_rules.h"
#include "platform/fatal.h"
#include "platform/input_synthesizer.h"
#include "platform/process.h"
#include "shell/native_dialogs.h"
#include "shell/shell.h"
#include "shell/webview_window.h"

namespace velmorin {
namespace {

// Runs `work` on the main thread and returns its result, waiting for it when called elsewhere.
// `fallback` answers when the main thread can no longer be reached.
template <typename T>
T on_main_thread(std::function<T()> work, T fallback) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) return work();
    std::optional<T> result;
    if (app) QMetaObject::invokeMethod(app, [&] { result.emplace(work()); }, Qt::BlockingQueuedConnection);
    return result ? std::move(*result) : std::move(fallback);
}

// Tasks that may all be stalled (downloads without an end in sight) at once, at the least.
constexpr int kMinTaskThreads = 16;

// An orderly end waits this long at most for the web engine to close: it takes milliseconds, but a
// stalled main thread or engine must not keep the process alive.
constexpr auto kCloseEngineLimit = std::chrono::seconds(2);

// One closing for every way out: a second caller waits for the first one's.
struct EngineClosing {
    std::mutex mutex;
    std::condition_variable closed;
    bool started = false;
    bool done = false;
    std::string database;
};
EngineClosing closing;

Result<void> gone() { return make_error("the application is shutting down"); }

Result<void> not_found(std::string_view label) { return make_error("window not found: " + std::string(label)); }

}  // namespace

void ShellAppHandle::show_main_window() {
    if (window_exists(kMainLabel)) show_main(*this, kMainLabel);
}

ManagedState& ShellAppHandle::state() { return shell_.state(); }

void ShellAppHandle::exit_process(int status) {
    // The keyboard map is the user's: keys that remote input bound go back before the end, and
    // so do the buttons it holds and the stop keys.
    end_all_remote_control(state());
    platform::give_back_spare_keys();
    close_web_engine();
    std::fflush(nullptr);
    std::_Exit(status);
}

void ShellAppHandle::close_web_engine() {
    const auto deadline = std::chrono::steady_clock::now() + kCloseEngineLimit;
    std::unique_lock lock(closing.mutex);
    if (!closing.started) {
        closing.started = true;
        auto close = [this] {
            std::string database = shell_.close_web_engine();
            std::lock_guard guard(closing.mutex);
            closing.database = std::move(database);
            closing.done = true;
            closing.closed.notify_all();
        };
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            closing.done = true;
        } else if (QThread::currentThread() == app->thread()) {
            lock.unlock();
            close();
            lock.lock();
        } else {
            QMetaObject::invokeMethod(app, close, Qt::QueuedConnection);
        }
    }
    if (!closing.closed.wait_until(lock, deadline, [] { return closing.done; })) return;
    const std::string database = closing.database;
    lock.unlock();
    // The engine writes the pages' local storage as it closes that database, on a thread of its own.
    while (!database.empty() && platform::process_has_open(database) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void ShellAppHandle::spawn_task(std::function<void()> work) {
    // Tasks wait on the network and the keychain, so they have a pool of their own: Qt's global
    // pool, which the shell itself may need, is never filled by them.
    static QThreadPool* tasks = [] {
        auto* pool = new QThreadPool;
        pool->setMaxThreadCount(std::max(kMinTaskThreads, QThread::idealThreadCount()));
        return pool;
    }();
    tasks->start(std::move(work));
}

bool ShellAppHandle::window_exists(std::string_view label) {
    return on_main_thread<bool>([&] { return shell_.window(label) != nullptr; }, false);
}

// Runs `act` on the window labelled `label`, on the main thread.
Result<void> ShellAppHandle::with_window(std::string_view label, const std::function<void(WebViewWindow&)>& act) {
    return on_main_thread<Result<void>>([&]() -> Result<void> {
        WebViewWindow* w = shell_.window(label);
        if (!w) return not_found(label);
        act(*w);
        return {};
    }, gone());
}

Result<void> ShellAppHandle::unminimize(std::string_view label) {
    return with_window(label, [](WebViewWindow& w) { w.setWindowState(w.windowState() & ~Qt::WindowMinimized); });
}

Result<void> ShellAppHandle::show(std::string_view label) {
    return with_window(label, [](WebViewWindow& w) { w.show(); });
}

Result<void> ShellAppHandle::set_focus(std::string_view label) {
    return with_window(label, [](WebViewWindow& w) {
        w.raise();
        w.activateWindow();
    });
}

Result<void> ShellAppHandle::set_always_on_top(std::string_view label, bool on) {
    return with_window(label, [on](WebViewWindow& w) { w.set_always_on_top(on); });
}

Result<bool> ShellAppHandle::is_visible(std::string_view label) {
    bool visible = false;
    VELMORIN_TRY_VOID(with_window(label, [&visible](WebViewWindow& w) { visible = w.isVisible(); }));
    return visible;
}

void ShellAppHandle::show_dialog(DialogSpec dialog, std::function<void(bool)> answered) {
    show_native_dialog(std::move(dialog), std::move(answered));
}

void ShellAppHandle::emit_all(std::string_view event, const nlohmann::ordered_json& payload) {
    QString name = QString::fromUtf8(event.data(), qsizetype(event.size()));
    QString json = QString::fromStdString(payload.dump());
    QMetaObject::invokeMethod(&shell_, [this, name, json] { shell_.emit_all(name, json); }, Qt::QueuedConnection);
}

Result<std::string> ShellAppHandle::executable_path() { return platform::executable_path(); }

void ShellAppHandle::start_detached(const LaunchCommand& command) { (void)platform::start_detached(command); }

void ShellAppHandle::start_thread(std::function<void()> work) {
    try {
        std::thread(std::move(work)).detach();
    } catch (const std::system_error& e) {
        platform::fatal(std::string("failed to start a thread: ") + e.what());
    }
}

void ShellAppHandle::sleep_seconds(int seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); }

}  // namespace velmorin
