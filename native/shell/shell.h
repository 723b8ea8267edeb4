#pragma once
// The running application: the Qt application object, the web profile that serves the app's
// scheme, the windows by label, the tray, the event bus and the built-in operations pages call.

#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commands/command_call.h"
#include "core/manifest.h"
#include "platform/unique_fd.h"
#include "shell/shell_builder.h"

class QApplication;
class QTimer;
class QWebEngineProfile;

namespace velmorin {

class AppScheme;
class ShellAppHandle;
class Tray;
class WebViewWindow;

// The open windows by label. A window closes by deleting itself, which takes it out of here;
// those still open when the shell ends are deleted with it.
class OpenWindows {
public:
    OpenWindows() = default;
    ~OpenWindows();
    OpenWindows(const OpenWindows&) = delete;
    // Deletes every open window.
    void close_all();
    OpenWindows& operator=(const OpenWindows&) = delete;

    std::map<std::string, WebViewWindow*, std::less<>>& by_label() { return windows_; }
    const std::map<std::string, WebViewWindow*, std::less<>>& by_label() const { return windows_; }

private:
    std::map<std::string, WebViewWindow*, std::less<>> windows_;
};

inline constexpr const char* kAppScheme = "velmorin";
inline constexpr const char* kAppHost = "localhost";

class Shell : public QObject {
    Q_OBJECT
public:
    // `storage_lock` keeps the profile's storage folder this instance's until the process ends.
    Shell(AppManifest manifest, ShellRegistrations registrations, std::unique_ptr<QApplication> app,
          std::unique_ptr<QWebEngineProfile> profile, platform::UniqueFd storage_lock);
    ~Shell() override;

    const AppManifest& manifest() const { return manifest_; }
    ManagedState& state() { return registrations_.state; }
    ShellAppHandle& app_handle() { return *app_handle_; }

    // Runs the event loop; every request to end it goes to `on_run_event`. Returns the loop's
    // exit code if it ever ends.
    int run(RunEventHandler on_run_event);

    WebViewWindow* window(std::string_view label) const;
    std::vector<WebViewWindow*> windows() const;
    // Creates a window from a definition. Fails when the label is taken.
    Result<WebViewWindow*> create_window(const WindowDefinition& definition);
    // Keeps the tray icon until the shell ends.
    void adopt_tray(std::unique_ptr<Tray> tray);
    // Before an orderly end of the process: closes every window, then the web profile, which has
    // the engine write what pages stored (it holds it in memory for a few seconds first). Answers
    // the file the engine keeps open until that is written, or empty when nothing goes to disk.
    std::string close_web_engine();

    // The event bus. An empty `source` marks an event of the shell itself.
    void emit_all(const QString& event, const QString& payload_json, const QString& source = {});
    void emit_to(const QString& target, const QString& event, const QString& payload_json,
                 const QString& source = {});

    // A command call from a page; rejects unknown names with the not-found text.
    void dispatch_command(CommandCall call);

    // A built-in operation from the page of `caller`, checked against the window-access table.
    Result<Json> perform(WebViewWindow& caller, const std::string& operation, const std::string& target,
                         const Json& args);

    // Script source injected into every app page: the channel client, the bridge and the
    // registered facilities' scripts, bound to the window's label.
    QString page_scripts_for(const std::string& label) const;

private:
    friend class WebViewWindow;
    void window_event(const WindowEvent& event);
    void forget_window(const std::string& label);
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Members go in the reverse of this order: the windows first, while everything they reach is
    // there; then the timer and the tray; then the profile, once no page uses it; then the
    // application object; the scheme handler and the storage folder's lock last.
    AppManifest manifest_;
    ShellRegistrations registrations_;
    platform::UniqueFd storage_lock_;
    std::unique_ptr<AppScheme> scheme_;
    std::unique_ptr<ShellAppHandle> app_handle_;
    RunEventHandler on_run_event_;
    QString page_script_template_;
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<QWebEngineProfile> profile_;
    std::unique_ptr<Tray> tray_;
    static constexpr int kReleaseAfterCloseMs = 2000;
    std::unique_ptr<QTimer> release_timer_;
    OpenWindows windows_;
};

}  // namespace velmorin
