/*
 * Assembles the application and drives its event loop: registrations go into the builder, a
 * separate thread fills the context, and the built shell runs until it yields an exit code. A
 * failed thread or build is fatal.
 */
#include "app/run.h"

#include <cstdlib>
#include <optional>

#include "app/registrations.h"
#include "commands/remote_control.h"
#include "core/manifest.h"
#include "platform/fatal.h"
#include "platform/thread.h"
#include "shell/shell.h"
#include "shell/shell_builder.h"

namespace velmorin {

void run() {
    ShellBuilder builder;
    register_all(builder);

    std::optional<AppManifest> context;
    auto started = platform::run_on_thread_and_join(kContextThreadName, kContextThreadStack,
                                                    [&] { context = create_app_context(embedded_documents()); });
    if (!started) platform::fatal("unable to create thread with 8MiB stack: " + started.error());

    auto shell = builder.build(std::move(*context));
    if (!shell) platform::fatal("error while building Velmorin Native: " + shell.error());

    int code = shell.value()->run(on_run_event);
    // std::exit destroys no locals, so sessions still running must be ended here first.
    end_all_remote_control(shell.value()->state());
    std::exit(code);
}

void app_entry() { run(); }

}  // namespace velmorin
