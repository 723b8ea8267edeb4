/*
 * Wraps POSIX calls for making folders, testing paths and writing bytes, so that callers get a
 * Result, a bool or an optional instead of errno.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/os_error.h"

namespace velmorin::platform {
namespace {

bool is_directory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

Result<void> create_dir_all(const std::string& path) {
    if (path.empty() || is_directory(path)) return {};
    if (::mkdir(path.c_str(), 0777) == 0) return {};
    int error = errno;
    if (error == ENOENT) {
        // Trailing slashes are skipped to find the parent. For /a/b/c/ with just /a present, the
        // call recurses with /a/b, which gets made, and then mkdir is tried once more.
        const auto last = path.find_last_not_of('/');
        const auto slash = last == std::string::npos ? last : path.rfind('/', last);
        if (slash != std::string::npos && slash > 0) {
            VELMORIN_TRY_VOID(create_dir_all(path.substr(0, slash)));
            if (::mkdir(path.c_str(), 0777) == 0) return {};
            error = errno;
        }
    }
    // Another process may have made it meanwhile.
    if (error == EEXIST && is_directory(path)) return {};
    return os_error(error);
}

bool path_exists(const std::string& path) {
    // stat follows links, so a link whose target is gone counts as missing.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

Result<UniqueFd> create_new_file(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd) return os_error(errno);
    return fd;
}

Result<void> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return os_error(errno);
        }
        if (written == 0) return make_error(kWriteZeroText);
        // write may take part of the data; what is left goes into the next call.
        bytes.remove_prefix(std::size_t(written));
    }
    return {};
}

std::optional<std::string> canonical_path(const std::string& path) {
    // Given a null buffer, realpath allocates the result, which must be freed. It fails when a
    // part of the path does not exist.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return std::nullopt;
    std::string text(resolved);
    std::free(resolved);
    return text;
}

}  // namespace velmorin::platform
