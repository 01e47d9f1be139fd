/*
 * Drives one 64-step pattern core directly and checks what its buttons, density, scale and clear
 * controls write back into the steps. A test writes parameters, then runs a block to let the core
 * act on them. Results are read from the parameters, from the core's played caches and from the
 * steps announced to the listener. The cores are seeded, so tests on random draws repeat exactly.
 */
#include "engine/voice/ArpSeq.h"
#include "engine/voice/tests/SequencerTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using seqtest::RecordingListener;

namespace
{
using Core = Processor::ArpSeq<64>;

// The constructor uses up the first block, so a test's own changes come in later blocks, where the
// pattern may be rewritten. The listener is declared before the core and therefore outlives it.
struct PatternRig
{
    explicit PatternRig(uint32_t seed = 4242) : core("ArpSeq", seed), block(64, 2)
    {
        core.SetSequencerListener(&listener);
        core.Init(44100.0f, 64);
        Block(); // the first block after Init never rewrites the pattern
    }

    void Block()
    {
        block.mMidiOut.Clear();
        seqtest::RunBlock(core, block.mContext);
    }
    void Set(uint32_t index, float plain) { core.SetParameterPlain(index, plain); }
    float Plain(uint32_t index) { return core.GetParameterPlain(index); }
    // A button press: any change of the value runs the action.
    void Press(uint32_t index)
    {
        // Each call must be a change, so the value flips around 0.5: from 0, three presses write
        // 1, 0, 1, and the second is a release that acts like a press.
        core.SetParameter(index, core.GetParameter(index) > 0.5f ? 0.0f : 1.0f);
        Block();
    }
    void SetActive(uint32_t length, std::initializer_list<uint32_t> active)
    {
        Set(Core::kSeqLength1, static_cast<float>(length));
        // All 64 states are rewritten, so no step beyond the lane stays active. The block at the
        // end lets the core derive density and ranks before the test reads them.
        for (uint32_t k = 0; k < 64; ++k)
            Set(Core::kState1 + k, 0.0f);
        for (uint32_t k : active)
            Set(Core::kState1 + k, 1.0f);
        Block();
    }
    uint32_t ActiveCount(uint32_t length)
    {
        uint32_t count = 0;
        for (uint32_t k = 0; k < length; ++k)
            count += Plain(Core::kState1 + k) > 0.5f ? 1u : 0u;
        return count;
    }
    // Six lanes of 64 steps plus the density, 385 floats compared exactly. Gate lengths are not
    // included.
    std::vector<float> Snapshot()
    {
        std::vector<float> values;
        for (uint32_t base :
             {Core::kPitch1, Core::kOctave1, Core::kVelocity1, Core::kSlide1, Core::kState1, Core::kVibrato1})
            for (uint32_t k = 0; k < 64; ++k)
                values.push_back(Plain(base + k));
        values.push_back(core.GetParameter(Core::kDensity));
        return values;
    }

    RecordingListener listener;
    Core core;
    seqtest::Block block;
};
} // namespace

TEST(ArpSeqPatterns, GenerationAndTransformsRepeatWithTheSeed)
{
    auto run = [](uint32_t seed) {
        PatternRig rig(seed);
        rig.SetActive(16, {0, 3, 5, 8, 11, 12});
        rig.Set(Core::kRandomizeOctaveAmount, 0.5f);
        rig.Press(Core::kGenerate);
        rig.Press(Core::kRandomizeOctave);
        rig.Press(Core::kRandomizeSlide);
        rig.Press(Core::kRandomizePitch);
        rig.Press(Core::kTransposeUp);
        rig.core.SetParameter(Core::kDensity, 0.75f);
        rig.Block();
        return rig.Snapshot();
    };
    EXPECT_EQ(run(5), run(5));
    EXPECT_NE(run(5), run(6));
}

TEST(ArpSeqPatterns, GenerateKeepsTheShareOfActiveSteps)
{
    PatternRig empty;
    empty.SetActive(16, {});
    empty.Press(Core::kGenerate);
    EXPECT_EQ(empty.ActiveCount(16), 16u) << "an empty pattern becomes a full one";
    EXPECT_FLOAT_EQ(empty.core.GetParameter(Core::kDensity), 1.0f);

    PatternRig half;
    half.SetActive(16, {0, 2, 4, 6, 8, 10, 12, 14});
    // Wherever the generator puts them, 8 of 16 steps must stay active. Starting at 0, the fifth
    // press leaves the button at 1, which makes the sixth, after the loop, a release.
    for (int i = 0; i < 5; ++i)
    {
        half.Press(Core::kGenerate);
        EXPECT_EQ(half.ActiveCount(16), 8u);
        EXPECT_NEAR(half.core.GetParameter(Core::kDensity), 0.5f, 1e-6f);
    }
    // Releasing the button generates again.
    const std::vector<float> before = half.Snapshot();
    half.Press(Core::kGenerate);
    EXPECT_NE(half.Snapshot(), before);
}

TEST(ArpSeqPatterns, DensitySelectsStepsByRank)
{
    PatternRig rig;
    rig.SetActive(16, {1, 5, 9, 13});
    EXPECT_NEAR(rig.core.GetParameter(Core::kDensity), 0.25f, 1e-6f);
    // The active steps hold the first ranks.
    for (uint32_t k : {1u, 5u, 9u, 13u})
        EXPECT_LE(rig.core.GetRank(k), 4.0f / 16.0f + 1e-6f);

    // The first change after the core wrote "Density" itself is its echo and is not applied.
    rig.core.SetParameter(Core::kDensity, 0.26f);
    // Uses up the write taken for the echo, so the 0.3 in the loop is applied.
    rig.Block();
    EXPECT_EQ(rig.ActiveCount(16), 4u);

    std::vector<uint32_t> previous;
    for (float density : {0.3f, 0.5f, 0.8f, 1.0f})
    {
        rig.core.SetParameter(Core::kDensity, density);
        rig.Block();
        std::vector<uint32_t> active;
        for (uint32_t k = 0; k < 16; ++k)
            if (rig.Plain(Core::kState1 + k) > 0.5f)
                active.push_back(k);
        // Rounds to the nearest count: 0.3 * 16 + 0.5 = 5.3 gives 5 steps, 0.8 gives 13, 1.0 gives
        // 16.
        EXPECT_EQ(active.size(), static_cast<std::size_t>(density * 16.0f + 0.5f)) << density;
        for (uint32_t k : previous)
            EXPECT_NE(std::find(active.begin(), active.end(), k), active.end()) << "a higher density keeps " << k;
        previous = active;
    }
    // Back down: the same density gives the same steps.
    rig.core.SetParameter(Core::kDensity, 0.5f);
    rig.Block();
    const uint32_t atHalf = rig.ActiveCount(16);
    EXPECT_EQ(atHalf, 8u);
}

TEST(ArpSeqPatterns, RandomPitchesFollowTheScaleWeights)
{
    // Scale 13 (root and fifth) with full spread: only 0 and 7 are drawn, the first step favours the root.
    PatternRig rig(31337);
    rig.Set(Core::kPitchScale, 13.0f);
    rig.Set(Core::kSpread, 1.0f);
    rig.Block();
    int firstRoot = 0;
    int otherRoot = 0;
    int others = 0;
    // Step 0 gets 3000 draws and the other 63 steps together 189000, which allows the tighter
    // tolerance for them below.
    const int presses = 3000;
    for (int i = 0; i < presses; ++i)
    {
        rig.Press(Core::kRandomizePitch);
        for (uint32_t k = 0; k < 64; ++k)
        {
            const float p = rig.Plain(Core::kPitch1 + k);
            ASSERT_TRUE(p == 0.0f || p == 7.0f) << p;
            if (k == 0)
                firstRoot += p == 0.0f;
            else
            {
                otherRoot += p == 0.0f;
                ++others;
            }
        }
    }
    // These are the root's shares for weights of 18 to 5 and 6 to 5, about 0.78 and 0.55: on the
    // first step the root counts three times as much against the fifth.
    EXPECT_NEAR(static_cast<double>(firstRoot) / presses, 18.0 / 23.0, 0.03);
    EXPECT_NEAR(static_cast<double>(otherRoot) / others, 6.0 / 11.0, 0.01);
}

TEST(ArpSeqPatterns, PartialRandomisationAmounts)
{
    PatternRig rig;
    rig.Set(Core::kSeqLength1, 16.0f);
    rig.Set(Core::kRandomizeSlideAmount, 1.0f);
    rig.Press(Core::kRandomizeSlide);
    for (uint32_t k = 0; k < 16; ++k)
        EXPECT_EQ(rig.Plain(Core::kSlide1 + k), 1.0f) << k;
    rig.Set(Core::kRandomizeSlideAmount, 0.0f);
    rig.Press(Core::kRandomizeSlide);
    for (uint32_t k = 0; k < 16; ++k)
        EXPECT_EQ(rig.Plain(Core::kSlide1 + k), 0.0f) << k;
    // Every step of the lane is announced.
    uint32_t announced = 0;
    for (const auto& [step, base] : rig.listener.mSteps)
        announced += base == Core::kSlide1 ? 1u : 0u;
    EXPECT_GE(announced, 32u);

    // With the sequencer's stepped octave range the played shifts are -12, 0, +12, +24, about equally often.
    PatternRig octave;
    for (uint32_t k = 0; k < 64; ++k)
        octave.core.SetParameterDiscreteRange(Core::kOctave1 + k, 4, -0.5f, 0.5f);
    octave.Set(Core::kRandomizeOctaveAmount, 1.0f);
    octave.Block();
    int counts[4] = {};
    for (int i = 0; i < 200; ++i)
    {
        octave.Press(Core::kRandomizeOctave);
        for (uint32_t k = 0; k < 64; ++k)
        {
            // Cached values of -0.5, 0, 0.5 and 1 double to -1, 0, 1 and 2 octaves; adding 1 gives
            // the index 0 to 3.
            const int shift = static_cast<int>(2.0f * octave.core.GetOctaveCache(k));
            ASSERT_TRUE(shift >= -1 && shift <= 2) << shift;
            ++counts[shift + 1];
        }
    }
    // 200 presses of 64 steps are 12800 draws, so each shift should come up 3200 times, within
    // 256.
    for (int c : counts)
        EXPECT_NEAR(c / 12800.0, 0.25, 0.02);
}

TEST(ArpSeqPatterns, TransposeWalksTheScale)
{
    struct Case
    {
        float scale;
        float pitch;
        bool up;
        float expected;
    };
    // Results stay within 0 to 11, so a move past either end wraps inside the octave: 11 up in
    // major gives 0, not 12.
    const Case cases[] = {
        {1, 11, true, 0},                     // major: the top wraps to the root
        {1, 4, false, 2},                     // major: down a degree
        {0, 0, false, 11},                    // chromatic: the root wraps to the top
        {0, 5, true, 6},   {13, 0, false, 7}, // root and fifth: down from the root is the fifth, not the next root
        {13, 7, true, 0},
    };
    for (const Case& c : cases)
    {
        PatternRig rig;
        rig.Set(Core::kPitchScale, c.scale);
        // The block run in here takes in the new scale, so the pitches written next escape the
        // conversion that a scale change sets off.
        rig.SetActive(4, {0, 1});
        rig.Set(Core::kPitch1, c.pitch);
        rig.Set(Core::kPitch1 + 2, c.pitch);
        rig.Block();
        // Forgets the setup's announcements; those found later stem from the press.
        rig.listener.Clear();
        rig.Press(c.up ? Core::kTransposeUp : Core::kTransposeDown);
        EXPECT_EQ(rig.Plain(Core::kPitch1), c.expected) << c.scale << " " << c.pitch;
        EXPECT_EQ(rig.core.GetPlayedPitch(0), c.expected);
        EXPECT_EQ(rig.Plain(Core::kPitch1 + 2), c.pitch) << "inactive steps stay";
        EXPECT_FALSE(rig.listener.mSteps.empty());
    }
}

TEST(ArpSeqPatterns, ScaleConversionRewritesTheStepsOnce)
{
    PatternRig rig;
    rig.Set(Core::kPitch1, 2.0f);
    rig.Set(Core::kPitch1 + 1, 4.0f);
    rig.Block();
    rig.Set(Core::kPitchScale, 14.0f);
    rig.Block();
    EXPECT_EQ(rig.Plain(Core::kPitch1), 1.0f);
    EXPECT_EQ(rig.Plain(Core::kPitch1 + 1), 3.0f);
    EXPECT_EQ(rig.core.GetPlayedPitch(0), 1.0f);
    EXPECT_EQ(rig.core.GetPlayedPitch(1), 3.0f);
    // Any semitone can be entered afterwards.
    rig.Set(Core::kPitch1, 2.0f);
    // The conversion turned 2 into 1, but the same 2 entered now stays: scale 14 alters steps when
    // it is selected, not when they are edited.
    rig.Block();
    EXPECT_EQ(rig.Plain(Core::kPitch1), 2.0f);
    EXPECT_EQ(rig.core.GetPlayedPitch(0), 2.0f);

    // Inside a scale a step pitch is held to the scale.
    rig.Set(Core::kPitchScale, 1.0f);
    // The scale change is finished before the 6 is written, so the 5 below comes from limiting the
    // edit. Major has 5 and 7 on either side of 6, and the lower one is taken.
    rig.Block();
    rig.Set(Core::kPitch1 + 1, 6.0f);
    rig.Block();
    EXPECT_EQ(rig.core.GetPlayedPitch(1), 5.0f);
    EXPECT_EQ(rig.Plain(Core::kPitch1 + 1), 5.0f);
}

TEST(ArpSeqPatterns, ClearEmptiesThePatternAndDrawsNewPitches)
{
    PatternRig rig;
    rig.SetActive(8, {0, 1, 2, 3});
    rig.Set(Core::kSlide1, 1.0f);
    rig.Set(Core::kVelocity1 + 1, 127.0f);
    rig.Block();
    rig.core.SetParameter(Core::kClearSeq, 1.0f);
    rig.Block();
    EXPECT_EQ(rig.ActiveCount(8), 0u);
    EXPECT_EQ(rig.core.GetParameter(Core::kDensity), 0.0f);
    EXPECT_EQ(rig.Plain(Core::kSlide1), 0.0f);
    // Velocity drops to 1, not 0. The new pitches are random, so the loop below only compares each
    // parameter with the pitch played.
    EXPECT_EQ(rig.Plain(Core::kVelocity1 + 1), 1.0f);
    for (uint32_t k = 0; k < 8; ++k)
        EXPECT_EQ(rig.Plain(Core::kPitch1 + k), rig.core.GetPlayedPitch(k));
}

TEST(ArpSeqPatterns, ClearKeepsTheStepsGateLengths)
{
    PatternRig rig;
    rig.SetActive(8, {0, 1, 2, 3});
    for (uint32_t k = 0; k < 8; ++k)
        rig.Set(Core::kGateLength1 + k, 0.5f);
    rig.Block();
    std::vector<float> before;
    for (uint32_t k = 0; k < 8; ++k)
        before.push_back(rig.core.GetGateCache(k));
    // If the caches were 0 here, the comparison after the clear would prove nothing.
    ASSERT_GT(before.front(), 0.0f);
    rig.core.SetParameter(Core::kClearSeq, 1.0f);
    rig.Block();
    for (uint32_t k = 0; k < 8; ++k)
        EXPECT_EQ(rig.core.GetGateCache(k), before[k]) << "step " << k;
}

TEST(ArpSeqPatterns, NothingIsRewrittenWhileLoading)
{
    PatternRig rig;
    rig.SetActive(16, {0, 4});
    const std::vector<float> before = rig.Snapshot();
    rig.core.SetLoading(true);
    // Blocks still run while loading, but these presses, the scale change and the clear must leave
    // lanes and density exactly as they were.
    rig.Press(Core::kGenerate);
    rig.Press(Core::kTransposeUp);
    rig.Set(Core::kPitchScale, 13.0f);
    rig.Block();
    rig.core.SetParameter(Core::kClearSeq, 1.0f);
    rig.Block();
    EXPECT_EQ(rig.Snapshot(), before);
    // No block runs after this: the two updates alone must leave the density at 2 active of 16,
    // 0.125.
    rig.core.SetLoading(false);
    rig.core.UpdateGateDensity();
    rig.core.UpdateStepOrder();
    EXPECT_NEAR(rig.core.GetParameter(Core::kDensity), 2.0f / 16.0f, 1e-6f);
}
