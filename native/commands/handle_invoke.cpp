#include "commands/handle_invoke.h"

#include "commands/command_table.h"
#include "core/command_contract.h"

namespace velmorin {

bool handle_invoke(CommandCall call, AppHandle& app) {
    // Only the name is looked at until it matches; a name of the contract without a body in this
    // build is answered as unknown, never half-handled.
    auto contract = find_command(call.name);
    if (!contract) return false;
    if (const DeferredBody* deferred = deferred_command_body(call.name)) {
        app.spawn_task([call = std::move(call), deferred, &app]() mutable { (*deferred)(call, app, call.answer); });
        return true;
    }
    const CommandBody* body = command_body(call.name);
    if (!body) return false;
    if (contract->runs == CommandRuns::Task) {
        app.spawn_task([call = std::move(call), body, &app]() mutable { call.answer((*body)(call, app)); });
        return true;
    }
    call.answer((*body)(call, app));
    return true;
}

}  // namespace velmorin
