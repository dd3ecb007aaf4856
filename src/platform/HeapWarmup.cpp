#include "platform/HeapWarmup.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {
// Under the allocator's threshold for a mapping of its own.
constexpr std::size_t blockBytes = 120 * 1024;
} // namespace

std::function<void()> HeapWarmup::take(std::size_t bytes) {
    std::vector<void*> blocks;
    for (std::size_t taken = 0; taken < bytes; taken += blockBytes) {
        if (void* block = std::malloc(blockBytes))
            blocks.push_back(block);
    }
    // Freed blocks next to the top of the heap would merge with it and go back to the system. Kept
    // for the whole process.
    [[maybe_unused]] static void* const fence = std::malloc(1);
    return [blocks = std::move(blocks)]() mutable {
        const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
        for (void* block : blocks) {
            const std::uintptr_t from = (std::uintptr_t(block) + page - 1) & ~(page - 1);
            const std::uintptr_t to = (std::uintptr_t(block) + blockBytes) & ~(page - 1);
            // Older kernels do not know the advice: the pages are written instead.
            if (to > from && ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) != 0) {
                for (std::uintptr_t p = from; p < to; p += page)
                    *reinterpret_cast<volatile char*>(p) = 0;
            }
        }
        for (void* block : blocks)
            std::free(block);
        blocks.clear();
    };
}
