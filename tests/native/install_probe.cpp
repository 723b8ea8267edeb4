// Runs install_update with this machine's system, for tests that lay this program out as the
// executable of an app bundle: `<bundle>/Contents/MacOS/<name> <image>`. The image is mounted in a
// private folder made in the temporary folder, as the app makes it. Exit status 0 when the install
// succeeded, else 1 with the error text on standard error.

#include <cstdio>

#include "core/update_rules.h"
#include "platform/install_system.h"
#include "platform/temp_folder.h"
#include "update/install_update.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: install_probe <image>\n", stderr);
        return 2;
    }
    auto folder = velmorin::platform::PrivateFolder::create(velmorin::platform::temporary_folder(),
                                                            velmorin::kUpdateFolderPrefix);
    if (!folder) {
        std::fputs(folder.error().c_str(), stderr);
        return 1;
    }
    auto system = velmorin::platform::make_install_system();
    if (auto installed = velmorin::install_update(argv[1], folder.value().path(), *system); !installed) {
        std::fputs(installed.error().c_str(), stderr);
        return 1;
    }
    return 0;
}
