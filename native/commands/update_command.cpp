/*
 * Wires the platform's HTTP client, temporary folder and installer into one update run, then ends
 * the process when that run succeeds.
 */
#include "commands/update_command.h"

#include <cstdlib>

#include "core/update_rules.h"
#include "platform/install_system.h"
#include "platform/temp_folder.h"
#include "update/download_update.h"
#include "update/install_update.h"

namespace velmorin {

Result<Json> download_and_install_update_command(const CommandCall& call, AppHandle& app) {
    VELMORIN_TRY(auto url, ArgReader(call.name, call.args).string("url"));
    auto http = platform::make_http_client();
    auto system = platform::make_install_system();
    ShellServices* shell = app.services();
    UpdateServices services{
        *http,
        platform::temporary_folder(),
        [shell](const nlohmann::ordered_json& payload) {
            // Without a shell the update still runs, just with no progress events.
            if (shell) shell->emit_all(kUpdateProgressEvent, payload);
        },
        [&system](const std::string& image, const std::string& work_folder) {
            // Refers to the local `system`, so `services` must not be used after this function
            // returns.
            return install_update(image, work_folder, *system);
        },
    };
    // A failure returns here, before the exit, and the app keeps running.
    VELMORIN_TRY_VOID(download_and_install_update(url, services));
    app.exit_process(0);
    std::abort();  // not reached: exit_process ends the process
}

}  // namespace velmorin
