#pragma once

// Which pages of an object are resident, and a heap that holds freed memory it had written: what a new object
// finds where the process made and dropped others before it.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace testkit
{
// Pages of [begin, begin + bytes) resident now; every page when the system does not say.
inline size_t ResidentPages(const void* begin, size_t bytes)
{
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t first = reinterpret_cast<uintptr_t>(begin) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(begin) + bytes;
    std::vector<unsigned char> flags((end - first + page - 1) / page);
    if (::mincore(reinterpret_cast<void*>(first), end - first, flags.data()) != 0)
        return flags.size();
    return static_cast<size_t>(std::count_if(flags.begin(), flags.end(), [](unsigned char f) { return f & 1; }));
}

// A heap block of that size with every page written.
inline void* WrittenHeapBlock(size_t bytes)
{
    auto* block = static_cast<volatile unsigned char*>(std::malloc(bytes));
    for (size_t i = 0; i < bytes; i += 512)
        block[i] = 1;
    return const_cast<unsigned char*>(block);
}

// Leaves the C allocator's heap holding a freed, written block of twice `bytes`: a freed mapped block raises the
// allocator's mapping threshold above that size, the next block of it comes from the heap, is written and freed
// before a small block that stays (returned, for the caller to free), so the heap keeps its pages. Meant for a
// child process: it changes the allocator's thresholds for good.
inline void* LeaveFreedWrittenMemory(size_t bytes)
{
    std::free(WrittenHeapBlock(3 * bytes));
    void* written = WrittenHeapBlock(2 * bytes);
    void* kept = WrittenHeapBlock(64);
    std::free(written);
    return kept;
}
} // namespace testkit
