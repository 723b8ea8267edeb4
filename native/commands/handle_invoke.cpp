#include "commands/handle_invoke.h"

#include <cstdlib>

#include "core/command_contract.h"

namespace velmorin {

std::string_view default_server_url() { return VELMORIN_DEFAULT_SERVER_URL; }

namespace {

using Body = std::function<Result<Json>(CommandCall&, AppHandle&)>;

// The commands this build answers. A name of the contract without a body here is answered as
// unknown, never half-handled.
const Body* body_for(std::string_view name) {
    static const std::pair<std::string_view, Body> bodies[] = {
        {"quit_app",
         [](CommandCall&, AppHandle& app) -> Result<Json> {
             app.exit_process(0);
             std::abort();  // not reached: the process has ended
         }},
        {"os_perf_tier", [](CommandCall&, AppHandle&) -> Result<Json> { return Json("modern"); }},
        {"show_main_window",
         [](CommandCall&, AppHandle& app) -> Result<Json> {
             app.show_main_window();
             return Json(nullptr);
         }},
        {"default_server_url",
         [](CommandCall&, AppHandle&) -> Result<Json> { return Json(std::string(default_server_url())); }},
    };
    for (const auto& [command, body] : bodies)
        if (command == name) return &body;
    return nullptr;
}

}  // namespace

bool handle_invoke(CommandCall call, AppHandle& app) {
    auto spec = find_command(call.name);
    const Body* body = spec ? body_for(call.name) : nullptr;
    if (!body) return false;
    if (spec->runs == CommandRuns::Task) {
        app.spawn_task([call = std::move(call), body, &app]() mutable { call.answer((*body)(call, app)); });
        return true;
    }
    call.answer((*body)(call, app));
    return true;
}

}  // namespace velmorin
