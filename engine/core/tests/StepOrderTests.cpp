/*
 * Checks how sequencer steps are ranked by weighted random keys and how the gate density follows
 * from the gates. FakeSequencer supplies parameter values through a reader and the per-step
 * caches; ranking fills keys, order, gate flags and positions, with gated steps placed before the
 * others. Ranking advances randomState, so a test that recomputes the keys has to save the seed
 * first.
 */
#include "engine/core/ArpSeqStepOrder.h"
#include "engine/core/XorShiftRandom.h"
#include "testkit/CountingAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace
{
using Processor::ArpSeqStepOrder;

// Weights of the twelve pitch classes of a major scale.
constexpr uint32_t kMajorWeights[12] = {6, 1, 3, 1, 4, 2, 1, 4, 1, 2, 1, 3};

// Stands in for the sequencer: its parameter values and step caches.
struct FakeSequencer
{
    FakeSequencer() : plain(1038, 0.0f) {}

    void SetLength(float length) { plain[ArpSeqStepOrder::kSeqLengthIndex] = length; }
    void SetGate(uint32_t step, float value) { plain[ArpSeqStepOrder::kFirstStateIndex + step] = value; }

    auto Reader()
    {
        return [this](uint32_t index) { return index < plain.size() ? plain[index] : 0.0f; };
    }
    ArpSeqStepOrder::StepCaches Caches() const { return {pitch, velocity, slide, weights}; }

    // The default count is high enough to include the length parameter; a lower one makes the
    // sequencer look as if it had none.
    void Rank(uint32_t parameterCount = 1200)
    {
        order.UpdateStepOrder(parameterCount, Reader(), randomState, Caches());
    }
    // Works from the parameter values through a static method, so it does not need an earlier
    // Rank().
    void Density(uint32_t parameterCount = 1200)
    {
        ArpSeqStepOrder::UpdateGateDensity(parameterCount, Reader(), density, densityWritten);
    }

    std::vector<float> plain;
    float pitch[64] = {};
    float velocity[64] = {};
    float slide[64] = {};
    uint32_t weights[12] = {};
    uint32_t randomState = 0x9E3779B9u;
    ArpSeqStepOrder order;
    dsp::ModuleParameter density {"Density"};
    bool densityWritten = false;
};

// The keys the ranking should draw, computed independently.
std::vector<float> ExpectedKeys(const FakeSequencer& seq, uint32_t seed, uint32_t length)
{
    std::vector<float> keys;
    for (uint32_t i = 0; i < length; ++i)
    {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        // Scales the 32-bit state to the range 0 to 1. The conversion to float rounds, so the
        // largest states give exactly 1.
        float key = static_cast<float>(seed) * 0x1p-32f;
        // The factors are applied one by one in a fixed order because the tests compare keys
        // exactly and float rounding depends on that order. With the fixture's caches, step 0 gets
        // 1.5 * 4 * 3 * 6 * 1.5 = 162 times its random number.
        if (seq.velocity[i] > 0.5f)
            key *= 1.5f;
        if (seq.slide[i] > 0.5f)
            key *= 4.0f;
        if (i == 0)
            key *= 3.0f;
        const int pitch = static_cast<int>(seq.pitch[i]);
        key *= static_cast<float>(seq.weights[pitch % 12]);
        if (pitch == 0)
            key *= 1.5f;
        keys.push_back(key);
    }
    return keys;
}

struct StepOrderFixture : ::testing::Test
{
    StepOrderFixture()
    {
        std::copy(std::begin(kMajorWeights), std::end(kMajorWeights), seq.weights);
        for (uint32_t i = 0; i < 64; ++i)
        {
            // Multiplying by 5 visits all twelve pitch classes before repeating: 0, 5, 10, 3 and
            // so on. The periods 12, 3 and 7 let the key factors occur alone and together; step
            // 21, for one, has both velocity and slide.
            seq.pitch[i] = static_cast<float>((i * 5) % 12);
            seq.velocity[i] = (i % 3 == 0) ? 100.0f : 0.0f;
            seq.slide[i] = (i % 7 == 0) ? 1.0f : 0.0f;
        }
    }

    FakeSequencer seq;
};

TEST_F(StepOrderFixture, GatedStepsTakeTheFirstPositionsInRankingOrder)
{
    seq.SetLength(16.0f);
    for (uint32_t step : {0u, 4u, 8u, 12u})
        seq.SetGate(step, 1.0f);
    const uint32_t seed = seq.randomState;
    seq.Rank();

    const std::vector<float> keys = ExpectedKeys(seq, seed, 16);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(seq.order.mStepKeys[i], keys[i]) << i;
    // Drawn keys are never negative, so -1 sorts the steps past the length behind the whole
    // sequence.
    for (uint32_t i = 16; i < 64; ++i)
        EXPECT_EQ(seq.order.mStepKeys[i], -1.0f);

    // One number is drawn for each step of the sequence, 16 here and not 64.
    uint32_t state = seed;
    for (int i = 0; i < 16; ++i)
        dsp::XorShift32(state);
    EXPECT_EQ(seq.randomState, state);

    // Ranking: keys descending over the sequence, then the steps beyond it in index order.
    for (uint32_t r = 1; r < 16; ++r)
        EXPECT_GE(seq.order.mStepKeys[seq.order.mStepOrder[r - 1]], seq.order.mStepKeys[seq.order.mStepOrder[r]]);
    for (uint32_t r = 16; r < 64; ++r)
        EXPECT_EQ(seq.order.mStepOrder[r], r);

    // The four gated steps take 1/16 to 4/16 in ranking order, so the others run from 5/16 to 1.
    // Sixteenths are exact in binary, which allows exact comparison after repeated addition.
    float gatedNext = 1.0f / 16.0f;
    float otherNext = 5.0f / 16.0f;
    for (uint32_t r = 0; r < 16; ++r)
    {
        const uint32_t step = seq.order.mStepOrder[r];
        const bool gated = step % 4 == 0;
        EXPECT_EQ(seq.order.mStepGateFlags[step], gated ? 1 : 0);
        EXPECT_EQ(seq.order.mStepPositions[step], gated ? gatedNext : otherNext) << step;
        (gated ? gatedNext : otherNext) += 1.0f / 16.0f;
    }

    seq.Density();
    EXPECT_TRUE(seq.densityWritten);
    EXPECT_EQ(seq.density.mState, dsp::ModuleParameter::kStatePlainStale);
    EXPECT_EQ(seq.density.GetNormalized(), 0.25f);
}

TEST_F(StepOrderFixture, AllGatesOffOrOnSpanTheWholeRange)
{
    for (float gate : {0.0f, 1.0f})
    {
        FakeSequencer s = {};
        std::copy(std::begin(kMajorWeights), std::end(kMajorWeights), s.weights);
        s.SetLength(8.0f);
        for (uint32_t i = 0; i < 8; ++i)
            s.SetGate(i, gate);
        s.Rank();
        // With one group empty, the other takes all eight positions, so the result is the same for
        // both gate values.
        for (uint32_t r = 0; r < 8; ++r)
            EXPECT_EQ(s.order.mStepPositions[s.order.mStepOrder[r]], static_cast<float>(r + 1) / 8.0f) << r;
        s.Density();
        EXPECT_EQ(s.density.GetNormalized(), gate);
    }
}

TEST_F(StepOrderFixture, GateOfExactlyHalfCountsAsOff)
{
    seq.SetLength(4.0f);
    seq.SetGate(0, 0.5f);
    seq.SetGate(1, 0.5001f);
    // Only step 1 is gated, so it takes the first position, 1/4, whatever its key is.
    seq.Rank();
    EXPECT_EQ(seq.order.mStepGateFlags[0], 0);
    EXPECT_EQ(seq.order.mStepGateFlags[1], 1);
    EXPECT_EQ(seq.order.mStepPositions[1], 0.25f);
    seq.Density();
    EXPECT_EQ(seq.density.GetNormalized(), 0.25f);
}

TEST_F(StepOrderFixture, StepsBeyondTheSequenceKeepTheirValues)
{
    // Neither 9 nor 7 is a value that ranking writes, so finding them afterwards proves the
    // entries were left alone.
    std::fill(std::begin(seq.order.mStepPositions), std::end(seq.order.mStepPositions), 9.0f);
    std::fill(std::begin(seq.order.mStepGateFlags), std::end(seq.order.mStepGateFlags), 7);
    seq.SetLength(5.0f);
    seq.Rank();
    for (uint32_t i = 5; i < 64; ++i)
    {
        EXPECT_EQ(seq.order.mStepPositions[i], 9.0f);
        EXPECT_EQ(seq.order.mStepGateFlags[i], 7);
    }
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_LE(seq.order.mStepPositions[i], 1.0f);
}

TEST_F(StepOrderFixture, PitchesAboveElevenWrapIntoTheWeights)
{
    seq.SetLength(3.0f);
    seq.pitch[0] = 12.0f; // weight of pitch class 0, without the root's extra factor
    seq.pitch[1] = 13.0f;
    seq.pitch[2] = 0.0f;
    const uint32_t seed = seq.randomState;
    seq.Rank();
    const std::vector<float> keys = ExpectedKeys(seq, seed, 3);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(seq.order.mStepKeys[i], keys[i]) << i;
}

TEST_F(StepOrderFixture, EqualKeysKeepStepOrder)
{
    std::fill(std::begin(seq.weights), std::end(seq.weights), 0u); // every key becomes 0
    seq.SetLength(10.0f);
    seq.SetGate(3, 1.0f);
    seq.Rank();
    // Ties must fall back to the step index; a sort that reorders equal keys would fail here. Keys
    // of 0 still come before the -1 of steps 10 to 63.
    for (uint32_t r = 0; r < 64; ++r)
        EXPECT_EQ(seq.order.mStepOrder[r], r);
    // Step 3 is the only gated step and gets 1/10; step 0 leads the rest with 2/10.
    EXPECT_EQ(seq.order.mStepPositions[3], 0.1f);
    EXPECT_EQ(seq.order.mStepPositions[0], 0.2f);
}

TEST_F(StepOrderFixture, SequencerWithoutLengthParameterRanksNothing)
{
    seq.SetLength(16.0f);
    seq.SetGate(0, 1.0f);
    const uint32_t seed = seq.randomState;
    // A count of 40 ends before the length parameter, so the length set above is ignored and no
    // random number is drawn.
    seq.Rank(40);
    for (uint32_t i = 0; i < 64; ++i)
    {
        EXPECT_EQ(seq.order.mStepOrder[i], i);
        EXPECT_EQ(seq.order.mStepKeys[i], -1.0f);
    }
    EXPECT_EQ(seq.randomState, seed);
    // A nonzero density is stored first, so that reading 0 shows the update really wrote it.
    seq.density.StoreNormalized(0.7f);
    seq.Density(40);
    EXPECT_EQ(seq.density.GetNormalized(), 0.0f);
}
} // namespace

TEST_F(StepOrderFixture, RankingAllocatesNothing)
{
    seq.SetLength(16.0f);
    for (uint32_t step = 0; step < 16; step += 3)
        seq.SetGate(step, 1.0f);
    seq.Rank();
    testkit::ScopedAllocationCounter counter;
    for (int pass = 0; pass < 10; ++pass)
        seq.Rank();
    EXPECT_EQ(counter.Allocations(), 0u);
}
