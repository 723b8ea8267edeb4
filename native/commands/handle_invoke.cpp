#include "commands/handle_invoke.h"

#include "commands/command_table.h"
#include "core/command_contract.h"

namespace velmorin {

bool handle_invoke(CommandCall call, AppHandle& app) {
    // Only the name is looked at until it matches; a name of the contract without a body in this
    // build is answered as unknown, never half-handled.
    auto spec = find_command(call.name);
    const CommandBody* body = spec ? command_body(call.name) : nullptr;
    if (!body) return false;
    if (spec->runs == CommandRuns::Task) {
        app.spawn_task([call = std::move(call), body, &app]() mutable { call.answer((*body)(call, app)); });
        return true;
    }
    call.answer((*body)(call, app));
    return true;
}

}  // namespace velmorin
