#include "core/os_error.h"

#include <cerrno>
#include <cstring>

namespace velmorin {

std::string os_error_text(int code) {
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return std::string(text) + " (os error " + std::to_string(code) + ")";
}

Error os_error(int code) {
    ErrorKind kind = ErrorKind::Other;
    if (code == EEXIST) kind = ErrorKind::Exists;
    if (code == EACCES || code == EPERM || code == EROFS) kind = ErrorKind::Denied;
    return make_error(os_error_text(code), kind);
}

}  // namespace velmorin
