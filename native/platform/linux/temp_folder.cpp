#include "platform/temp_folder.h"

#include <cstdlib>
#include <optional>

#include "core/update_rules.h"

namespace velmorin::platform {

std::string temporary_folder() {
    std::optional<std::string> tmpdir;
    if (const char* value = std::getenv("TMPDIR")) tmpdir = value;
    // Linux names no per-user temporary folder (XDG_RUNTIME_DIR lives in memory and is not meant
    // for downloads), so the rule goes on to /tmp.
    return velmorin::temporary_folder(tmpdir, std::nullopt);
}

}  // namespace velmorin::platform
