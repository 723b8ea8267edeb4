/*
 * Writes a message and a newline to standard error with bare write calls, then aborts the process
 * even when the writing fails.
 */
#include "platform/fatal.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace velmorin::platform {

void fatal(std::string_view message) {
    std::string line(message);
    line += '\n';
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n <= 0) break;
        p += n;
        left -= std::size_t(n);
    }
    std::abort();
}

}  // namespace velmorin::platform
