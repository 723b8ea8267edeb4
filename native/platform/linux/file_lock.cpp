/*
 * Takes a whole-file flock without waiting, failing when another open of the file holds a
 * conflicting one; the returned descriptor carries the lock.
 */
#include "platform/file_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>

#include "core/os_error.h"

namespace velmorin::platform {

Result<UniqueFd> open_exclusively_locked(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd) return os_error(errno);
    int rc;
    do rc = ::flock(fd.get(), LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) return os_error(errno);
    return fd;
}

}  // namespace velmorin::platform
