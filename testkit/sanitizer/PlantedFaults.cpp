// Faults a sanitizer must report. These tests pass in a plain build; the sanitizer trees run them through
// expect-report.sh, which fails unless the report ends the program.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>

namespace
{
// Through volatile, so that the compiler neither sees the fault nor removes it.
volatile int gSink = 0;
int* volatile gPointer = nullptr;

TEST(PlantedFault, Leak)
{
    gPointer = new int[16];
    gPointer[0] = 1;
    gPointer = nullptr;
}

TEST(PlantedFault, SignedOverflow)
{
    volatile int large = INT_MAX;
    gSink = large + 1;
}

TEST(PlantedFault, HeapOverflow)
{
    int* block = new int[4];
    gPointer = block;
    gSink = gPointer[4];
    delete[] block;
}

TEST(PlantedFault, DataRace)
{
    // The writer's store comes first in time, and a relaxed flag, which orders nothing, says so: the second
    // store always finds the first in the sanitizer's record, never both at once.
    static int shared = 0;
    static std::atomic<bool> written {false};
    std::thread writer([] {
        shared = 1;
        written.store(true, std::memory_order_relaxed);
    });
    while (!written.load(std::memory_order_relaxed))
    {
    }
    shared = 2;
    writer.join();
    gSink = shared;
}
} // namespace
