#include "platform/ProcessMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

TEST(ProcessMemory, ResidentMemoryGrowsWithTouchedPages)
{
    const std::uint64_t before = platform::ResidentMemoryBytes();
    ASSERT_GT(before, 0u);
    constexpr size_t kBytes = 64u << 20;
    auto block = std::make_unique<char[]>(kBytes);
    std::memset(block.get(), 1, kBytes);
    const std::uint64_t after = platform::ResidentMemoryBytes();
    EXPECT_GT(after, before + kBytes / 2) << "before " << before << ", after " << after;
    EXPECT_EQ(block[kBytes - 1], 1);
    // The peak never lies below what is resident now.
    EXPECT_GE(platform::PeakResidentMemoryBytes(), after);
}

// Small blocks freed below one that stays: the allocator keeps their pages (nothing above them is free to cut),
// until it is told to return them.
TEST(ProcessMemory, FreedSmallBlocksGoBackToTheSystemWhenAsked)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator keeps freed memory to itself";
#endif
    constexpr size_t kBlock = 4096;
    constexpr size_t kCount = 16384; // 64 MB
    std::vector<std::unique_ptr<char[]>> blocks;
    blocks.reserve(kCount);
    for (size_t i = 0; i < kCount; ++i)
    {
        blocks.push_back(std::make_unique<char[]>(kBlock));
        std::memset(blocks.back().get(), 1, kBlock);
    }
    auto pin = std::make_unique<char[]>(kBlock);
    std::memset(pin.get(), 1, kBlock);
    blocks.clear();
    const std::uint64_t kept = platform::ResidentMemoryBytes();
    platform::ReturnFreedMemoryToSystem();
    const std::uint64_t returned = platform::ResidentMemoryBytes();
    EXPECT_LT(returned + kBlock * kCount / 2, kept) << "kept " << kept << ", after returning " << returned;
    EXPECT_EQ(pin[kBlock - 1], 1);
}

// Zeroed pages come from the system even while the allocator holds freed memory it would have to clear: they
// read zero and become resident only where written.
TEST(ProcessMemory, ZeroedPagesAreResidentOnlyWhereWritten)
{
    constexpr size_t kBytes = 32u << 20;
    std::vector<std::unique_ptr<char[]>> freed;
    for (size_t i = 0; i < 4096; ++i)
    {
        freed.push_back(std::make_unique<char[]>(4096));
        std::memset(freed.back().get(), 1, 4096);
    }
    freed.clear();
    const std::uint64_t before = platform::ResidentMemoryBytes();
    auto* pages = static_cast<unsigned char*>(platform::AllocateZeroedPages(kBytes));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages[0] | pages[kBytes / 2] | pages[kBytes - 1], 0);
    const std::uint64_t untouched = platform::ResidentMemoryBytes();
    std::memset(pages, 1, kBytes / 4);
    const std::uint64_t written = platform::ResidentMemoryBytes();
    platform::FreeZeroedPages(pages, kBytes);
    EXPECT_LT(untouched, before + kBytes / 16) << "before " << before << ", untouched " << untouched;
    EXPECT_GT(written, untouched + kBytes / 8) << "untouched " << untouched << ", a quarter written " << written;
}

// After a large block was freed, a thread's large blocks still go back to the system when freed: glibc's own
// rule would cut them from the thread's heap, whose freed top stays resident.
TEST(ProcessMemory, LargeBlocksOfAThreadGoBackWhenFreedAfterALargerOneWas)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator keeps freed memory to itself";
#endif
    ASSERT_TRUE(platform::KeepLargeBlocksMapped());
    {
        constexpr size_t kLarger = 16u << 20;
        auto larger = std::make_unique<char[]>(kLarger);
        std::memset(larger.get(), 1, kLarger);
    }
    const std::uint64_t before = platform::ResidentMemoryBytes();
    constexpr size_t kBlock = 4u << 20;
    constexpr size_t kCount = 6;
    std::thread([] {
        std::vector<std::unique_ptr<char[]>> blocks;
        for (size_t i = 0; i < kCount; ++i)
        {
            blocks.push_back(std::make_unique<char[]>(kBlock));
            std::memset(blocks.back().get(), 1, kBlock);
        }
    }).join();
    const std::uint64_t after = platform::ResidentMemoryBytes();
    EXPECT_LT(after, before + kBlock * kCount / 4) << "before " << before << ", after " << after;
}

// A process that tuned the allocator itself keeps its tuning.
TEST(ProcessMemory, LargeBlockBoundsTunedByTheProcessStay)
{
    ASSERT_EQ(setenv("GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=1048576", 1), 0);
    EXPECT_FALSE(platform::KeepLargeBlocksMapped());
    unsetenv("GLIBC_TUNABLES");
    ASSERT_EQ(setenv("MALLOC_TRIM_THRESHOLD_", "1048576", 1), 0);
    EXPECT_FALSE(platform::KeepLargeBlocksMapped());
    unsetenv("MALLOC_TRIM_THRESHOLD_");
}
