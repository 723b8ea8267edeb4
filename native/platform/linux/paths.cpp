/*
 * Works out per-user folders as text from the environment, with the user database as fallback for
 * the home folder; it neither creates the folders nor checks that they exist.
 */
#include "platform/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "core/os_error.h"

namespace velmorin::platform {

Result<std::string> home_dir() {
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home);
    // sysconf gives -1 when the system states no limit, hence the 16384-byte fallback.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (rc != 0) return os_error(rc);
    // getpwuid_r also returns 0 when the user id has no entry; only the null `found` tells.
    if (!found || !found->pw_dir || !*found->pw_dir) return make_error("no home directory found");
    return std::string(found->pw_dir);
}

Result<std::string> app_data_dir(std::string_view identifier) {
    // A relative XDG_DATA_HOME such as "data" is ignored, and the home folder decides.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/" + std::string(identifier);
    VELMORIN_TRY(auto home, home_dir());
    return home + "/.local/share/" + std::string(identifier);
}

}  // namespace velmorin::platform
