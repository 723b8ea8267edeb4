#include "commands/handle_invoke.h"

#include "commands/command_table.h"

namespace velmorin {

bool handle_invoke(CommandCall call, AppHandle& app) {
    // Only the name is looked at until it matches.
    const Command* command = find_command(call.name);
    if (!command) return false;
    if (command->runs == CommandRuns::Task) {
        app.spawn_task([call = std::move(call), command, &app] { command->body(call, app, call.answer); });
        return true;
    }
    command->body(call, app, call.answer);
    return true;
}

}  // namespace velmorin
