/*
 * Stresses three dynamics processors with extreme parameters and loud signals, and checks that
 * their output stays finite and that running them touches no heap memory. Shape describes each
 * module's inputs and parameter count at compile time, and the templated helpers build their rigs
 * and loops from it. Two of the helpers, one that moves a single parameter at a time and one that
 * sets them all at random, rely on RendersFinite for the signal and the check. The allocation test
 * drives its own blocks, because only the stretch after the warm-up may be counted.
 */
#include "engine/fx/Compressor.h"
#include "engine/fx/CompressorUpDown.h"
#include "engine/fx/MultibandCompressor.h"

#include "engine/fx/tests/DynamicsTestRig.h"
#include "testkit/CountingAllocator.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr float kRate = 44100.0f;
constexpr uint32_t kBlock = 44;

// The primary template is empty on purpose: using a module without a specialisation fails to
// compile at the first constant it needs.
template <typename M>
struct Shape
{
};
template <>
struct Shape<dsp::Compressor>
{
    // Inputs from 0 up to kFirstModulation carry audio. Here 6 and 7 carry audio too, although
    // they lie above that limit, and the helpers treat them separately. kParameters bounds the
    // parameter loops, so a value below the module's real count would leave parameters untested.
    static constexpr uint32_t kInputs = 8, kOutputs = 2, kFirstModulation = 2, kParameters = 23;
};
template <>
struct Shape<dsp::CompressorUpDown>
{
    // Four audio inputs come first, so input 4 is the only modulation input.
    static constexpr uint32_t kInputs = 5, kOutputs = 2, kFirstModulation = 4, kParameters = 24;
};
template <>
struct Shape<dsp::MultibandCompressor>
{
    static constexpr uint32_t kInputs = 10, kOutputs = 2, kFirstModulation = 2, kParameters = 91;
};

// Loud noise on every audio input (side chain and detectors included), a quiet stretch, then noise
// again; true when every output sample stays finite.
template <typename M>
bool RendersFinite(M& module, dyntest::Rig& rig, std::mt19937& random)
{
    std::uniform_real_distribution<float> noise(-4.0f, 4.0f);
    // Blocks 0 to 19 are noise, 20 to 39 silence and 40 to 59 noise, so the module's state has to
    // decay and then recover. The noise reaches 4, well above full scale.
    for (int b = 0; b < 60; ++b)
    {
        const bool quiet = b >= 20 && b < 40;
        for (uint32_t i = 0; i < Shape<M>::kFirstModulation; ++i)
            for (uint32_t k = 0; k < kBlock; ++k)
                rig.In(i)[k] = quiet ? 0.0f : noise(random);
        // Eight inputs single out the compressor among the three shapes; another shape with eight
        // inputs would take this branch as well.
        if constexpr (Shape<M>::kInputs == 8)
            for (uint32_t i = 6; i < 8; ++i)
                for (uint32_t k = 0; k < kBlock; ++k)
                    rig.In(i)[k] = quiet ? 0.0f : noise(random);
        rig.Run(module);
        for (uint32_t o = 0; o < Shape<M>::kOutputs; ++o)
            if (!testkit::AllFinite(rig.Out(o), kBlock))
                return false;
    }
    return true;
}

template <typename M>
void EveryParameterAtItsExtremes()
{
    // NaN comes last in both lists, so the other extremes are rendered before it can reach the
    // module's state.
    const float values[] = {0.0f, 1.0f, -5.0f, 7.0f, std::numeric_limits<float>::quiet_NaN()};
    const float plains[] = {-1e9f, 1e9f, std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    std::mt19937 random(7);
    for (uint32_t index = 0; index < Shape<M>::kParameters; ++index)
    {
        // Each pass starts with a new module, but the values within a pass follow one another on
        // the same instance, so every value also meets the state left by the one before.
        for (int pass = 0; pass < 2; ++pass)
        {
            auto module = std::make_unique<M>();
            dyntest::Rig rig(Shape<M>::kInputs, Shape<M>::kOutputs, kBlock, Shape<M>::kFirstModulation);
            if constexpr (Shape<M>::kInputs == 8)
            {
                rig.Connect(6);
                rig.Connect(7);
            }
            // Init comes before the changes, so the extreme values arrive at a module that is
            // already set up.
            module->Init(kRate, kBlock);
            if (pass == 0)
                for (float v : values)
                {
                    module->SetParameter(index, v);
                    // A failed ASSERT returns only from this helper, which must therefore return
                    // void; the calling test still goes on to its next helper.
                    ASSERT_TRUE(RendersFinite(*module, rig, random)) << index << " normalised " << v;
                }
            else
                for (float v : plains)
                {
                    module->SetParameterPlain(index, v);
                    ASSERT_TRUE(RendersFinite(*module, rig, random)) << index << " plain " << v;
                }
        }
    }
}

template <typename M>
void RandomExtremesWithModulation()
{
    // The generator is shared by all trials, so repeating trial 12 alone needs the draws of the
    // trials before it.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> pick(0, 2);
    std::uniform_real_distribution<float> modulation(-3.0f, 3.0f);
    for (int trial = 0; trial < 40; ++trial)
    {
        auto module = std::make_unique<M>();
        dyntest::Rig rig(Shape<M>::kInputs, Shape<M>::kOutputs, kBlock, Shape<M>::kFirstModulation);
        module->Init(kRate, kBlock);
        for (uint32_t index = 0; index < Shape<M>::kParameters; ++index)
        {
            const int choice = pick(random);
            module->SetParameter(index, choice == 0 ? 0.0f : (choice == 1 ? 1.0f : 0.5f));
        }
        // Each input gets one constant for the whole trial. For the compressor the loop also
        // connects inputs 6 and 7, which RendersFinite then fills with noise.
        for (uint32_t i = Shape<M>::kFirstModulation; i < Shape<M>::kInputs; ++i)
            rig.Modulate(i, modulation(random));
        ASSERT_TRUE(RendersFinite(*module, rig, random)) << trial;
    }
}

TEST(DynamicsRobustness, CompressorParametersAtExtremesStayFinite)
{
    // The guard lives in the test body, so it covers both helpers.
    dyntest::FlushDenormals ftz;
    EveryParameterAtItsExtremes<dsp::Compressor>();
    RandomExtremesWithModulation<dsp::Compressor>();
}

TEST(DynamicsRobustness, BandCompressorParametersAtExtremesStayFinite)
{
    dyntest::FlushDenormals ftz;
    EveryParameterAtItsExtremes<dsp::CompressorUpDown>();
    RandomExtremesWithModulation<dsp::CompressorUpDown>();
}

TEST(DynamicsRobustness, MultibandCompressorParametersAtExtremesStayFinite)
{
    dyntest::FlushDenormals ftz;
    EveryParameterAtItsExtremes<dsp::MultibandCompressor>();
    RandomExtremesWithModulation<dsp::MultibandCompressor>();
}

// Blocks with parameter changes in between allocate nothing.
template <typename M>
uint64_t AllocationsWhileRunning(M& module, uint32_t (*index)(int), float (*value)(int))
{
    dyntest::Rig rig(Shape<M>::kInputs, Shape<M>::kOutputs, kBlock, Shape<M>::kFirstModulation);
    for (uint32_t i = 0; i < Shape<M>::kFirstModulation; ++i)
        rig.FillIn(i, 0.5f);
    module.Init(kRate, kBlock);
    // One block runs before the counter exists, so work done only in the first block is not
    // counted.
    rig.Run(module);
    testkit::ScopedAllocationCounter counter;
    for (int b = 0; b < 300; ++b)
    {
        module.SetParameter(index(b), value(b));
        // A reset in the middle of the run is held to the same rule as the blocks.
        if (b == 150)
            module.Reset(false);
        // The rig's own Run lies inside the counted stretch, so the harness must not allocate
        // either.
        rig.Run(module);
    }
    // Deallocations are added, so releasing memory during the run fails the test as well.
    return counter.Allocations() + counter.Deallocations();
}

TEST(DynamicsRobustness, AudioPathAllocatesNothing)
{
    dsp::Compressor compressor;
    // Lookahead is switched on before Init, so the module is initialised with it enabled.
    compressor.SetParameterPlain(dsp::Compressor::kLookaheadEnable, 1.0f);
    // The index runs through 1 to 22 and the value through five steps from 0 to 1. As 22 and 5
    // share no factor, each of these parameters meets each value within 110 blocks.
    EXPECT_EQ(AllocationsWhileRunning<dsp::Compressor>(
                  compressor, [](int b) { return static_cast<uint32_t>(1 + b % 22); },
                  [](int b) { return static_cast<float>(b % 5) / 4.0f; }),
              0u);
    dsp::CompressorUpDown band;
    EXPECT_EQ(AllocationsWhileRunning<dsp::CompressorUpDown>(
                  band, [](int b) { return static_cast<uint32_t>(b % 24); },
                  [](int b) { return static_cast<float>(b % 3) / 2.0f; }),
              0u);
    dsp::MultibandCompressor multiband;
    EXPECT_EQ(AllocationsWhileRunning<dsp::MultibandCompressor>(
                  multiband, [](int b) { return static_cast<uint32_t>((b * 7) % 91); },
                  [](int b) { return static_cast<float>(b % 4) / 3.0f; }),
              0u);
}
} // namespace
