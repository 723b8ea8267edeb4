#pragma once
// The commands pages call by name: each entry is the whole of a command to the dispatcher, its
// name, how it runs and its body, so a command is added with one entry.
//
// The table lives here rather than in core/ because its bodies reach the platform; a list of the
// names alone in core/ would be a second list to keep in step with this one, and nothing in core/
// needs the names.

#include <functional>
#include <span>
#include <string_view>
#include <type_traits>

#include "commands/app_handle.h"
#include "commands/command_call.h"

namespace velmorin {

using Answer = std::function<void(Result<Json>)>;

enum class CommandRuns {
    AtOnce,  // within the dispatcher's call, on the thread that delivered it
    Task,    // as a task on the async runtime
};

// Reads the call's inputs (in the contract's order) and runs the command. A body either returns
// its answer, or is handed the answer channel and answers later from whichever thread its answer
// arrives on (a dialog's, say) without holding a thread while it waits. A body that ends the
// process never answers.
class CommandBody {
public:
    template <typename F>
        requires std::is_invocable_r_v<Result<Json>, const F&, const CommandCall&, AppHandle&>
    CommandBody(F returns)
        : run_([returns = std::move(returns)](const CommandCall& call, AppHandle& app, const Answer& answer) {
              answer(returns(call, app));
          }) {}

    template <typename F>
        requires std::is_invocable_v<const F&, const CommandCall&, AppHandle&, Answer>
    CommandBody(F answers)
        : run_([answers = std::move(answers)](const CommandCall& call, AppHandle& app, const Answer& answer) {
              answers(call, app, answer);
          }) {}

    void operator()(const CommandCall& call, AppHandle& app, const Answer& answer) const { run_(call, app, answer); }

private:
    std::function<void(const CommandCall&, AppHandle&, const Answer&)> run_;
};

struct Command {
    std::string_view name;
    CommandRuns runs;
    CommandBody body;
};

// Every command this build answers.
std::span<const Command> commands();

// The command with exactly this name (byte for byte, case-sensitive), or null.
const Command* find_command(std::string_view name);

}  // namespace velmorin
