#include "engine/core/DelayLineBase.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Line = dsp::DelayLineBase<float>;

// A line of `size` slots holding 1, 2, 3, ... written in that order (the newest is `count`).
Line Written(int size, int count)
{
    Line line;
    line.Resize(size);
    for (int i = 1; i <= count; ++i)
        line.Write(static_cast<float>(i));
    return line;
}

TEST(DelayLineTest, ConstructionZeroesEveryField)
{
    Line line;
    EXPECT_TRUE(line.mStorage.empty());
    EXPECT_EQ(line.mData, nullptr);
    EXPECT_EQ(line.mSize, 0);
    EXPECT_EQ(line.mWriteIndex, 0);
    EXPECT_EQ(line.mAllpassState, 0.0f);
    EXPECT_EQ(line.mBlankStart, 0);
    EXPECT_EQ(line.mBlankEnd, 0);
    EXPECT_EQ(line.mBlankValue, 0.0f);
    EXPECT_EQ(line.ReadLinear(1, 0.5f), 0.0f); // an unsized line reads its blank value
    EXPECT_EQ(line.ReadQuintic(3, 0.5f), 0.0f);
}

TEST(DelayLineTest, LinearReads)
{
    Line line = Written(16, 10);
    EXPECT_EQ(line.ReadLinear(1, 0.0f), 10.0f);
    EXPECT_EQ(line.ReadLinear(1, 0.5f), 9.5f);
    EXPECT_EQ(line.ReadLinear(3, 0.25f), 7.75f);
    EXPECT_EQ(line.ReadWhole(1), 10.0f);
    EXPECT_EQ(line.ReadWhole(4), 7.0f);
}

TEST(DelayLineTest, DelaysWrapAroundAsOftenAsNeeded)
{
    Line line = Written(8, 21); // slots hold 17..21 and 14..16, write index 5
    EXPECT_EQ(line.mWriteIndex, 5);
    EXPECT_EQ(line.ReadLinear(5, 0.0f), 17.0f); // slot 0
    EXPECT_EQ(line.ReadLinear(5, 0.5f), 16.5f); // slot 0 and the last slot
    EXPECT_EQ(line.ReadLinear(5 + 8, 0.5f), 16.5f);
    EXPECT_EQ(line.ReadLinear(5 + 3 * 8, 0.5f), 16.5f);
    EXPECT_EQ(line.ReadLinear(5 - 2 * 8, 0.0f), 17.0f); // negative delays wrap the other way
    EXPECT_EQ(line.ReadQuintic(6, 0.0f), 16.0f);        // neighbours on both sides of the wrap
    EXPECT_EQ(line.ReadQuintic(6, 1.0f), 15.0f);
    EXPECT_EQ(line.ReadQuintic(4, 1.0f), 17.0f);
}

// A line whose every slot is written reads its four samples directly; the same contents with one slot
// standing blank (its blank value the slot's own) take the slot-by-slot reads: both give the same
// value for every delay, at the wrap and away from it.
TEST(DelayLineTest, QuinticReadsAreTheSameWithEveryAndWithSomeSlotsWritten)
{
    Line full;
    full.Resize(12);
    for (int i = 0; i < 29; ++i)
        full.Write(static_cast<float>((i * 7) % 11) - 4.5f);
    ASSERT_GE(full.mBlankStart, full.mBlankEnd);
    for (int blank = 0; blank < full.mSize; blank += 5)
    {
        Line partly = full;
        partly.mBlankStart = blank;
        partly.mBlankEnd = blank + 1;
        partly.mBlankValue = full.mData[blank];
        for (int delay = 1; delay <= full.mSize + 1; ++delay)
            for (float fraction : {0.0f, 0.3f, 0.75f})
                EXPECT_EQ(full.ReadQuintic(delay, fraction), partly.ReadQuintic(delay, fraction))
                    << blank << " " << delay << " " << fraction;
    }
}

TEST(DelayLineTest, BlankRangeReadsItsValueUntilWritten)
{
    Line line = Written(8, 8);
    line.mBlankStart = 2;
    line.mBlankEnd = 5;
    line.mBlankValue = -1.0f;
    // write index 0: delay 8 is slot 0 ... delay 4 is slot 4
    EXPECT_EQ(line.ReadWhole(6), -1.0f);
    EXPECT_EQ(line.ReadWhole(4), -1.0f);
    EXPECT_EQ(line.ReadWhole(3), 6.0f);
    EXPECT_EQ(line.ReadLinear(4, 0.5f), -1.0f);
    EXPECT_EQ(line.ReadLinear(3, 0.5f), 2.5f); // 6 and the blank -1

    // Writes move the range start as they pass through it.
    line.mWriteIndex = 2;
    line.Write(100.0f);
    EXPECT_EQ(line.mBlankStart, 3);
    EXPECT_EQ(line.ReadWhole(1), 100.0f);
}

TEST(DelayLineTest, ClearIsLazyAndResizeStartsBlank)
{
    Line line = Written(8, 5);
    line.Clear();
    EXPECT_EQ(line.mWriteIndex, 0);
    EXPECT_EQ(line.mStorage[2], 3.0f); // memory untouched
    for (int d = 1; d <= 8; ++d)
        EXPECT_EQ(line.ReadWhole(d), 0.0f) << d;
    line.Write(7.0f);
    EXPECT_EQ(line.ReadWhole(1), 7.0f);
    EXPECT_EQ(line.ReadWhole(2), 0.0f);

    Line fresh;
    fresh.Resize(4);
    EXPECT_EQ(fresh.mBlankStart, 0);
    EXPECT_EQ(fresh.mBlankEnd, 4);
    EXPECT_EQ(fresh.mData, fresh.mStorage.data());
}

TEST(DelayLineTest, AllpassReads)
{
    Line line = Written(16, 10);
    // f = 0: c = 1, so y = a + b - previous output.
    const float y1 = line.ReadAllpass(2, 0.0f);
    EXPECT_EQ(y1, 9.0f + 8.0f - 0.0f);
    EXPECT_EQ(line.mAllpassState, y1);
    const float y2 = line.ReadAllpass(2, 0.0f);
    EXPECT_EQ(y2, 9.0f + 8.0f - y1);

    // A constant signal comes through unchanged once the state has settled.
    Line flat;
    flat.Resize(8);
    for (int i = 0; i < 8; ++i)
        flat.Write(0.5f);
    float y = 0.0f;
    for (int i = 0; i < 200; ++i)
        y = flat.ReadAllpass(3, 0.3f);
    EXPECT_NEAR(y, 0.5f, 1e-6f);
}

TEST(DelayLineTest, QuinticReads)
{
    struct Case
    {
        float ym, y0, y1, y2; // delays d - 1 .. d + 2
    };
    const Case cases[] = {{0.25f, 0.25f, 0.25f, 0.25f}, {1.0f, 2.0f, 3.0f, 4.0f}, {0.3f, -0.7f, 0.9f, 0.1f}};
    for (const Case& c : cases)
    {
        Line line;
        line.Resize(8);
        for (float v : {c.y2, c.y1, c.y0, c.ym})
            line.Write(v);
        EXPECT_EQ(line.ReadQuintic(2, 0.0f), c.y0);
        EXPECT_NEAR(line.ReadQuintic(2, 1.0f), c.y1, 1e-5f);
        if (c.ym == c.y2)
        {
            for (float f : {0.1f, 0.5f, 0.9f})
                EXPECT_EQ(line.ReadQuintic(2, f), c.ym);
        }
    }
    // A straight line stays straight between the samples.
    Line ramp = Written(8, 6);
    EXPECT_FLOAT_EQ(ramp.ReadQuintic(3, 0.5f), 3.5f);
    EXPECT_FLOAT_EQ(ramp.ReadQuintic(3, 0.25f), 3.75f);
}

TEST(DelayLineTest, CopiesAndMovesKeepTheirOwnStorage)
{
    Line source = Written(8, 5);
    Line copy(source);
    EXPECT_EQ(copy.mData, copy.mStorage.data());
    source.Write(99.0f);
    EXPECT_EQ(copy.ReadWhole(1), 5.0f);

    Line moved(std::move(copy));
    EXPECT_EQ(moved.mData, moved.mStorage.data());
    EXPECT_EQ(moved.ReadWhole(2), 4.0f);

    Line assigned;
    assigned = source;
    EXPECT_EQ(assigned.mData, assigned.mStorage.data());
    EXPECT_EQ(assigned.ReadWhole(1), 99.0f);
}
} // namespace

// A block through the line is the samples one at a time (read, then write), while the line is still blank in
// part and once it has been written through, over its end and in place.
TEST(DelayLineTest, ABlockThroughTheLineIsItsSamplesOneAtATime)
{
    constexpr int kSize = 7;
    // Blocks shorter than the delay, longer than the line, a line longer than the whole-run limit; in place
    // and into another buffer.
    for (const int size : {kSize, 70})
        for (const int written : {0, 3, size, 2 * size + 2})
            for (const int delay : {0, 1, 4, size - 1, size, size + 3})
                for (const size_t length : {size_t {3}, size_t {19}, size_t {150}})
                    for (const bool inPlace : {true, false})
                    {
                        Line byBlock = Written(size, written);
                        Line bySample = Written(size, written);
                        std::vector<float> block(length);
                        for (size_t i = 0; i < block.size(); ++i)
                            block[i] = 100.0f + static_cast<float>(i);
                        std::vector<float> expected(block.size());
                        for (size_t i = 0; i < block.size(); ++i)
                        {
                            expected[i] = bySample.ReadWhole(delay);
                            bySample.Write(block[i]);
                        }
                        std::vector<float> out(block.size(), -1.0f);
                        byBlock.DelayWhole(block.data(), inPlace ? block.data() : out.data(),
                                           static_cast<int>(block.size()), delay);
                        EXPECT_EQ(inPlace ? block : out, expected)
                            << written << " written, delay " << delay << ", " << length << " samples";
                        for (int d = 1; d <= size; ++d)
                            EXPECT_EQ(byBlock.ReadWhole(d), bySample.ReadWhole(d))
                                << written << " written, delay " << delay;
                    }
}
