#include "platform/ProcessMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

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
