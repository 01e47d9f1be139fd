// Faults a sanitizer must report. These tests pass in a plain build; the sanitizer trees run them through
// expect-report.sh, which fails unless the report ends the program.
#include <gtest/gtest.h>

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
    static int shared = 0;
    std::thread writer([] { shared = 1; });
    shared = 2;
    writer.join();
    gSink = shared;
}
} // namespace
