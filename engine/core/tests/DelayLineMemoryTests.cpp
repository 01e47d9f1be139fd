/*
 * Checks the two ways delay lines get their memory: each line owns its storage, or all of them
 * share one block lent from outside. Begin starts a round, Add sizes each line and, when lending,
 * sums up the floats needed; Lend then hands out the block and Withdraw takes it back.
 */
#include "engine/core/DelayLineMemory.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Line = dsp::DelayLineBase<float>;

TEST(DelayLineMemory, LinesHoldTheirOwnMemoryUnlessLent)
{
    Line a, b;
    dsp::DelayLineMemory memory;
    memory.Begin();
    memory.Add(a, 8);
    memory.Add(b, 5);
    EXPECT_EQ(a.mStorage.size(), 8u);
    EXPECT_EQ(b.mData, b.mStorage.data());
    EXPECT_EQ(memory.GetFloatCount(), 0u) << "nothing to lend";
    EXPECT_TRUE(memory.HasMemory());
}

TEST(DelayLineMemory, LentLinesShareOneBlockInOrderAndReadBlankUntilWritten)
{
    Line a, b;
    a.Resize(100); // memory of its own from before, given up by the first lent Init
    dsp::DelayLineMemory memory;
    memory.SetLent(true);
    memory.Begin();
    memory.Add(a, 8);
    memory.Add(b, 5);
    EXPECT_TRUE(a.mStorage.empty());
    EXPECT_EQ(a.mData, nullptr);
    EXPECT_EQ(a.mSize, 8);
    // 8 + 5 floats, the size the caller's block must have.
    EXPECT_EQ(memory.GetFloatCount(), 13u);
    EXPECT_FALSE(memory.HasMemory());

    std::vector<float> block(13, 7.0f); // stale contents
    memory.Lend(block.data());
    EXPECT_TRUE(memory.HasMemory());
    EXPECT_EQ(a.mData, block.data());
    // Lines follow each other in the order they were added, so b starts right after a's 8 floats.
    EXPECT_EQ(b.mData, block.data() + 8);
    EXPECT_EQ(a.ReadWhole(3), 0.0f) << "blank, whatever the block held";
    a.Write(1.0f);
    b.Write(2.0f);
    EXPECT_EQ(a.ReadWhole(1), 1.0f);
    // The first write of b lands in its own slot 0, which is float 8 of the block.
    EXPECT_EQ(block[8], 2.0f);

    memory.Withdraw();
    EXPECT_FALSE(memory.HasMemory());
    EXPECT_EQ(a.mData, nullptr);
    EXPECT_EQ(a.mSize, 8) << "the length stays";

    // A later Init sizes the lines again and forgets the block.
    memory.Begin();
    memory.Add(a, 4);
    EXPECT_EQ(memory.GetFloatCount(), 4u);
    EXPECT_FALSE(memory.HasMemory());
}
} // namespace
