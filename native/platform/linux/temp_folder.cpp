#include "platform/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>

#include "core/image_names.h"
#include "core/os_error.h"
#include "core/update_rules.h"

namespace velmorin::platform {

std::string temporary_folder() {
    std::optional<std::string> tmpdir;
    if (const char* value = std::getenv("TMPDIR")) tmpdir = value;
    // Linux names no per-user temporary folder (XDG_RUNTIME_DIR lives in memory and is not meant
    // for downloads), so the rule goes on to /tmp.
    return velmorin::temporary_folder(tmpdir, std::nullopt);
}

Result<PrivateFolder> PrivateFolder::create(const std::string& parent, std::string_view prefix) {
    // mkdtemp makes the folder with mode 0700, under a name nobody had.
    std::string pattern = join_path(parent, std::string(prefix) + "XXXXXX");
    if (!::mkdtemp(pattern.data())) return os_error(errno);
    return PrivateFolder(std::move(pattern));
}

PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}

PrivateFolder::~PrivateFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);  // links in it are removed, not followed
}

}  // namespace velmorin::platform
