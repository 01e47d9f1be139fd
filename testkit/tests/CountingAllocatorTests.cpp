/*
 * Checks the allocation counter against code whose number of allocations is known beforehand: the
 * different forms of new and delete, work done on another thread, and counters nested in one
 * another. The first and last tests copy the counts into locals before the first EXPECT, so that
 * nothing the test framework allocates can enter the figures.
 */
#include "testkit/CountingAllocator.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace
{
// An alignment of 64 is above what plain new guarantees on common platforms, so new Wide goes
// through the overloads that take a std::align_val_t.
struct alignas(64) Wide
{
    char bytes[64];
};

// Keeps the compiler from eliding a new-expression paired with its delete.
template <typename T>
T* Escape(T* p)
{
    asm volatile("" : : "g"(p) : "memory");
    return p;
}

TEST(CountingAllocator, CountsEveryFormOfNewOnThisThread)
{
    testkit::ScopedAllocationCounter counter;
    delete Escape(new int(1));
    delete[] Escape(new char[10]);
    delete Escape(new (std::nothrow) int(2));
    operator delete(Escape(operator new(8, std::nothrow)), std::nothrow);
    delete Escape(new Wide);
    delete[] Escape(new Wide[2]);
    delete Escape(new (std::nothrow) Wide);
    const uint64_t allocations = counter.Allocations();
    const uint64_t deallocations = counter.Deallocations();
    EXPECT_EQ(allocations, 7u);
    EXPECT_EQ(deallocations, 7u);
}

TEST(CountingAllocator, NothingCountedWithoutAllocationAndOtherThreadsDoNotCount)
{
    std::vector<int> reserved;
    reserved.reserve(16);
    testkit::ScopedAllocationCounter counter;
    // The 16 values fit the capacity reserved before counting began, so push_back does not
    // reallocate here.
    for (int i = 0; i < 16; ++i)
        reserved.push_back(i);
    std::thread([] { std::vector<std::string> busy(100, std::string(100, 'x')); }).join();
    // Starting the thread itself allocates on this thread; count only after it.
    const uint64_t afterThread = counter.Allocations();
    testkit::ScopedAllocationCounter inner;
    int sum = 0;
    for (int v : reserved)
        sum += v;
    EXPECT_EQ(sum, 120);
    EXPECT_EQ(inner.Allocations(), 0u);
    EXPECT_EQ(counter.Allocations(), afterThread);
}

TEST(CountingAllocator, NestedCountersSeeTheirOwnSpans)
{
    testkit::ScopedAllocationCounter outer;
    auto a = std::unique_ptr<int>(Escape(new int(1)));
    testkit::ScopedAllocationCounter inner;
    auto b = std::unique_ptr<int>(Escape(new int(2)));
    const uint64_t outerCount = outer.Allocations();
    const uint64_t innerCount = inner.Allocations();
    // The outer span covers both allocations, the inner one only b.
    EXPECT_EQ(outerCount, 2u);
    EXPECT_EQ(innerCount, 1u);
}
} // namespace
