/*
 * Asks glibc to give unused heap memory back to the kernel, keeping no spare room at the top.
 */
#include "platform/memory.h"

#include <malloc.h>

namespace velmorin::platform {

void release_free_memory() { malloc_trim(0); }

}  // namespace velmorin::platform
