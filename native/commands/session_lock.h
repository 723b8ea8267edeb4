#pragma once
#include <mutex>
#include <optional>

#include "platform/unique_fd.h"

namespace velmorin {

// The open, exclusively locked lock file of the account signed in in this instance, if any.
struct SessionLock {
    std::mutex mutex;
    std::optional<platform::UniqueFd> held;
};

}  // namespace velmorin
