#pragma once

namespace velmorin::platform {

// Hands the memory the process's allocator holds free back to the system. Freed memory stays
// with the allocator otherwise, so a closed window's buffers would keep counting against the app.
void release_free_memory();

}  // namespace velmorin::platform
