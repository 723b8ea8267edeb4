#pragma once
#include <cstddef>
#include <functional>
#include <string_view>

#include "core/result.h"

namespace velmorin::platform {

// Runs `work` on a new thread with the given name and stack size and waits for it to finish.
// Fails, without running `work`, with the system error text when the thread cannot be created.
Result<void> run_on_thread_and_join(std::string_view name, std::size_t stack_size, std::function<void()> work);

}  // namespace velmorin::platform
