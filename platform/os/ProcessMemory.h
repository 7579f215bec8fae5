#pragma once
// The memory of this process as the C library's allocator holds it. The
// allocator keeps what the program frees for later use, in as many pools
// ("arenas") as threads ask for at once: after a burst of work a process
// may hold many times what it uses, which only these calls give back.
#include <cstdint>

namespace os {

// Bytes the allocator has handed out and not got back (in use by the
// program), from every pool and from its own mappings of large blocks.
std::uint64_t HeapInUse();

// Gives the freed memory of every pool back to the system (what the
// program still uses stays where it is).
void ReturnFreedMemory();

// At most `arenas` pools, whatever the number of threads: fewer pools keep
// less freed memory, at the cost of threads waiting for one another's
// allocations. For a program whose threads mostly wait; call it first
// thing, before any thread starts.
void LimitHeapArenas(int arenas);

}  // namespace os
