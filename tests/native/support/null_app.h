#pragma once
// An application handle for commands that use none of it.

#include <cstdlib>

#include "commands/app_handle.h"

namespace velmorin::testing {

struct NullApp : AppHandle {
    void show_main_window() override {}
    [[noreturn]] void exit_process(int) override { std::abort(); }
    void spawn_task(std::function<void()> work) override { work(); }
    ManagedState& state() override { return managed; }
    ManagedState managed;
};

}  // namespace velmorin::testing
