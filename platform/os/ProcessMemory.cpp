/*
 * Reads and tunes glibc's heap; mallinfo2 counts in size_t, so totals above 4 GiB do not wrap.
 */
#include "platform/os/ProcessMemory.h"

#include <malloc.h>

namespace os {

std::uint64_t HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<std::uint64_t>(m.uordblks) + static_cast<std::uint64_t>(m.hblkhd);
}

void ReturnFreedMemory() { malloc_trim(0); }

void LimitHeapArenas(int arenas) { mallopt(M_ARENA_MAX, arenas); }

}  // namespace os
