#pragma once

#include <cstddef>
#include <functional>

// Faults in, off the main thread, heap pages the main thread is about to fill: a start that opens windows
// allocates a few hundred kilobytes for each, and each fresh page the allocator hands out costs a page
// fault on the thread that first writes it (on a virtual machine, a trip through the hypervisor).
namespace HeapWarmup {
// Takes `bytes` from the main heap in blocks small enough to stay in it, with a small allocation after
// them that is kept, so that freeing them leaves the heap its size. The returned work faults the blocks'
// pages in and frees them, for the allocations that follow to reuse: run once, on a thread other than
// the main one, soon.
std::function<void()> take(std::size_t bytes);
} // namespace HeapWarmup
