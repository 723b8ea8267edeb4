/*
 * Resolves the calling page's window request against the shell services, which may be absent:
 * pinning then fails with an error, while a quit question is answered false, so nothing quits
 * unconfirmed.
 */
#include "commands/window_commands.h"

#include "core/lifecycle_rules.h"
#include "core/pinned_windows.h"

namespace velmorin {

Result<Json> set_window_pinned_command(const CommandCall& call, AppHandle& app) {
    VELMORIN_TRY(auto pinned, ArgReader(call.name, call.args).boolean("pinned"));
    ShellServices* shell = app.services();
    if (!shell) return make_error("no window to pin");
    set_window_pinned(app.state().get<PinnedWindows>(), *shell, call.caller_label, pinned);
    return Json(nullptr);
}

void confirm_quit(const CommandCall&, AppHandle& app, std::function<void(Result<Json>)> answer) {
    ShellServices* shell = app.services();
    if (!shell) return answer(Json(false));
    // The answer callback moves into the dialog's callback, which calls it with the user's choice.
    ask_quit(*shell, [answer = std::move(answer)](bool confirmed) { answer(Json(confirmed)); });
}

}  // namespace velmorin
