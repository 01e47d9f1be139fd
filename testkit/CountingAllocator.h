#pragma once

#include <cstdint>

namespace testkit
{
// Counts the calls of the global operator new (every form) and operator delete made by the current
// thread while it is alive. Linking this file replaces the global allocation functions of the program.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ScopedAllocationCounter(const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator=(const ScopedAllocationCounter&) = delete;

    // Allocations made by this thread since construction.
    uint64_t Allocations() const;
    // Deallocations (of non-null pointers) made by this thread since construction.
    uint64_t Deallocations() const;

private:
    uint64_t mStartAllocations;
    uint64_t mStartDeallocations;
};

// Totals of the calling thread since it started.
uint64_t ThreadAllocationCount();
uint64_t ThreadDeallocationCount();
} // namespace testkit
