/*
 * Page commands that read no arguments: they answer a fixed value or pass one call to the app
 * handle, and quitting ends the process with status 0, so its page gets no answer.
 */
#include "commands/small_commands.h"

#include <cstdlib>

namespace velmorin {

std::string_view default_server_url() { return VELMORIN_DEFAULT_SERVER_URL; }

Result<Json> quit_app(const CommandCall&, AppHandle& app) {
    app.exit_process(0);
    std::abort();  // not reached: exit_process ends the process
}

Result<Json> os_perf_tier(const CommandCall&, AppHandle&) { return Json("modern"); }

Result<Json> show_main_window(const CommandCall&, AppHandle& app) {
    app.show_main_window();
    return Json(nullptr);
}

Result<Json> default_server_url_command(const CommandCall&, AppHandle&) {
    return Json(std::string(default_server_url()));
}

}  // namespace velmorin
