/*
 * Runs one piece of work on a named thread with a stack size the caller picks, and blocks until it
 * ends, so the start record can live on the caller's stack.
 */
#include "platform/thread.h"

#include <pthread.h>

#include <string>

#include "core/os_error.h"
#include "platform/process_start.h"

namespace velmorin::platform {
namespace {

struct ThreadStart {
    std::string name;
    std::function<void()> work;
};

void* thread_main(void* arg) {
    auto* start = static_cast<ThreadStart*>(arg);
    name_current_thread(start->name);
    start->work();
    return nullptr;
}

}  // namespace

Result<void> run_on_thread_and_join(std::string_view name, std::size_t stack_size, std::function<void()> work) {
    ThreadStart start{std::string(name), std::move(work)};
    pthread_attr_t attr;
    if (int rc = ::pthread_attr_init(&attr); rc != 0) return os_error(rc);
    int rc = ::pthread_attr_setstacksize(&attr, stack_size);
    pthread_t thread;
    if (rc == 0) rc = ::pthread_create(&thread, &attr, thread_main, &start);
    ::pthread_attr_destroy(&attr);
    // A refused stack size, such as one below the system's minimum, skips the create and is
    // reported here, before the join.
    if (rc != 0) return os_error(rc);
    ::pthread_join(thread, nullptr);
    return {};
}

}  // namespace velmorin::platform
