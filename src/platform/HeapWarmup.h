#pragma once

#include <cstddef>
#include <thread>

// Faults in, on a thread of its own, heap pages the main thread is about to fill: a start that opens
// windows allocates a few hundred kilobytes for each, and each fresh page the allocator hands out costs a
// page fault on the thread that first writes it (on a virtual machine, a trip through the hypervisor).
namespace HeapWarmup {
// Takes `bytes` from the main heap in blocks small enough to stay in it, with a small allocation after
// them that is kept, so that freeing them leaves the heap its size; the returned thread faults the
// blocks' pages in and frees them, for the allocations that follow to reuse. Joined before the end.
std::thread start(std::size_t bytes);
} // namespace HeapWarmup
