#include "engine/voice/OutputNoise.h"

#include "engine/core/FastMath.h"
#include "testkit/ModuleBlockRig.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

namespace
{
using Processor::OutputNoise;
using testkit::BlockRig;

constexpr float kRate = 88200.0f;
constexpr uint32_t kBlock = 88;

// Normalised position of a dB value on the -100 .. -40 range.
float Db(float value)
{
    return (value + 100.0f) / 60.0f;
}

std::vector<float> Render(OutputNoise& noise, uint32_t samples)
{
    BlockRig rig(0, 1, kBlock);
    std::vector<float> out;
    rig.RunBlocks(noise, samples / kBlock, out);
    return out;
}
} // namespace

TEST(OutputNoise, GainFollowsNoiseGainInDecibels)
{
    struct Case
    {
        float db;
        float gain;
    };
    for (const Case c : {Case {-100.0f, 1e-5f}, Case {-90.0f, 3.1623e-5f}, Case {-40.0f, 0.01f}})
    {
        OutputNoise noise("OutputNoise", 12345u);
        noise.SetParameter(OutputNoise::kNoiseGain, Db(c.db));
        noise.Init(kRate, kBlock);
        Render(noise, kBlock);
        EXPECT_NEAR(noise.GetGain(), c.gain, c.gain * 0.002f) << c.db;
        EXPECT_EQ(noise.GetGain(), dsp::FastPow10(0.05f * c.db));
    }
    OutputNoise fresh("OutputNoise", 1u);
    EXPECT_FLOAT_EQ(fresh.GetParameterPlain(OutputNoise::kNoiseGain), -90.0f);
}

TEST(OutputNoise, IsAQuietBandLimitedFloor)
{
    OutputNoise noise("OutputNoise", 0x9E3779B9u);
    noise.SetParameter(OutputNoise::kNoiseGain, Db(-40.0f));
    noise.Init(kRate, kBlock);
    const std::vector<float> out = Render(noise, 1 << 17);
    ASSERT_TRUE(testkit::AllFinite(out));
    // Uniform noise (rms 0.577) through the 494 Hz .. 11 kHz band, scaled by 0.01.
    const double rms = testkit::Rms(out);
    EXPECT_GT(rms, 0.0015);
    EXPECT_LT(rms, 0.0045);
    EXPECT_NEAR(testkit::Mean(out.data(), out.size()), 0.0, 1e-4);

    // Energy per hertz: the pass band against both stop bands.
    const double mid = testkit::BandEnergy(out.data(), out.size(), kRate, 2000.0, 6000.0) / 4000.0;
    const double low = testkit::BandEnergy(out.data(), out.size(), kRate, 20.0, 120.0) / 100.0;
    const double high = testkit::BandEnergy(out.data(), out.size(), kRate, 30000.0, 44000.0) / 14000.0;
    EXPECT_GT(mid, 100.0 * low);
    EXPECT_GT(mid, 20.0 * high);
}

TEST(OutputNoise, SeedFixesTheSequenceAndResetDoesNotReseed)
{
    OutputNoise a("OutputNoise", 42u);
    OutputNoise b("OutputNoise", 42u);
    a.Init(kRate, kBlock);
    b.Init(kRate, kBlock);
    const std::vector<float> first = Render(a, 4 * kBlock);
    EXPECT_EQ(Render(b, 4 * kBlock), first);

    // After a reset the filters restart but the generator runs on.
    a.Reset(false);
    EXPECT_NE(Render(a, 4 * kBlock), first);
    Render(b, 4 * kBlock);
    EXPECT_EQ(a.GetState(), b.GetState());

    // The xorshift step: zero is a fixed point, every other state moves to another non-zero state.
    OutputNoise silent("OutputNoise", 0u);
    silent.SetParameter(OutputNoise::kNoiseGain, 1.0f);
    silent.Init(kRate, kBlock);
    const std::vector<float> quiet = Render(silent, 100 * kBlock);
    // u stays -1: after the step has passed the high-pass nothing is left.
    EXPECT_LT(testkit::Peak(quiet.data() + quiet.size() - kBlock, kBlock), 1e-6);
    EXPECT_EQ(silent.GetState(), 0u);
    uint32_t s = 1;
    for (int i = 0; i < 100000; ++i)
    {
        s = OutputNoise::NextState(s);
        ASSERT_NE(s, 0u);
        ASSERT_NE(s, 1u);
    }
}

// The filters side by side are the chain one sample at a time, bit for bit, over blocks of one, two and more
// samples, with the generator and both filters' states written back between blocks.
TEST(OutputNoise, PairedFiltersAreTheOneAtATimeChainBitForBit)
{
    OutputNoise paired("OutputNoise", 12345u);
    OutputNoise single("OutputNoise", 12345u);
    for (OutputNoise* noise : {&paired, &single})
    {
        noise->SetParameter(OutputNoise::kNoiseGain, 1.0f);
        noise->Init(kRate, kBlock);
    }
    // A block each through the module, which takes the gain.
    ASSERT_EQ(Render(paired, kBlock), Render(single, kBlock));
    for (const uint32_t length : {1u, 2u, 5u, 88u, 1u, 3u, 64u})
    {
        OutputNoise::PairedChain a = paired.BeginPairedChain();
        OutputNoise::Chain b = single.BeginChain();
        std::vector<float> got;
        a.Start();
        for (uint32_t i = 0; i + 1 < length; ++i)
            got.push_back(a.Next());
        got.push_back(a.Finish());
        paired.EndPairedChain(a);
        for (uint32_t i = 0; i < length; ++i)
        {
            const float expected = b.Next();
            ASSERT_EQ(std::bit_cast<uint32_t>(got[i]), std::bit_cast<uint32_t>(expected))
                << "sample " << i << " of " << length;
        }
        single.EndChain(b);
        EXPECT_EQ(paired.GetState(), single.GetState());
    }
    // The states written back carry on as the one-at-a-time module does.
    EXPECT_EQ(Render(paired, 4 * kBlock), Render(single, 4 * kBlock));
}
