#include "engine/voice/OutputMixer.h"

#include "testkit/ModuleBlockRig.h"
#include "testkit/SignalAnalysis.h"

#include "engine/core/WideKernels.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <iterator>
#include <vector>

namespace
{
using Processor::OutputMixer;
using testkit::BlockRig;

constexpr float kRate = 88200.0f;
constexpr uint32_t kBlock = 88;

struct MixerFixture
{
    explicit MixerFixture(bool on, float inputGainDb = 0.0f) : rig(1, 1, kBlock)
    {
        mixer.SetParameter(OutputMixer::kMixerOnOff, on ? 1.0f : 0.0f);
        mixer.SetParameter(OutputMixer::kMixerInputGain, inputGainDb / 24.0f);
        mixer.Init(kRate, kBlock);
    }

    // One block of a constant input; answers the last output sample.
    float Run(float x)
    {
        rig.Fill(0, x);
        rig.Run(mixer);
        return rig.Out(0)[kBlock - 1];
    }

    OutputMixer mixer;
    BlockRig rig;
};
} // namespace

TEST(OutputMixer, OffPassesTheSignalBitExactly)
{
    MixerFixture f(false, 12.0f);
    std::vector<float> in(kBlock);
    for (uint32_t i = 0; i < kBlock; ++i)
        in[i] = std::sin(0.37f * static_cast<float>(i)) * 3.7f;
    std::copy(in.begin(), in.end(), f.rig.In(0));
    f.rig.Run(f.mixer);
    EXPECT_EQ(std::vector<float>(f.rig.Out(0), f.rig.Out(0) + kBlock), in);
}

TEST(OutputMixer, CompensationKeepsSmallSignalsAtAboutMinusOne)
{
    // -2 x the input gain x the compensation (-g - 6 dB): about -1.002 for every drive setting.
    for (const float drive : {0.0f, 6.0f, 12.0f, 24.0f})
    {
        MixerFixture f(true, drive);
        f.Run(0.001f);
        EXPECT_NEAR(f.Run(0.001f) / 0.001f, -1.002f, 0.01f) << drive;
    }
}

TEST(OutputMixer, ClipsTheNegativeSideAndFoldsBack)
{
    struct Case
    {
        float in;
        float clipped; // before compensation
    };
    const Case cases[] = {
        {0.5f, -1.0f},                                         // straight
        {1.275f, -2.55f},                                      // the joint with the quadratic
        {1.3f, (1.15f * -2.6f + 6.865f) * -2.6f + 7.4778748f}, // on the quadratic
        {1.525f, -2.7625f},                                    // the joint with the falling line
        {2.0f, -2.62f},                                        // on the falling line
        {10.0f, -0.22f},                                       // far out: folded back towards zero
        {-3.0f, 6.0f},                                         // positive x is never bent
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(OutputMixer::Clip(-2.0f * c.in), c.clipped, 1e-5f) << c.in;
        MixerFixture f(true);
        f.Run(c.in);
        const float compensation = f.mixer.GetCompensation(kBlock - 1);
        EXPECT_NEAR(f.Run(c.in), compensation * c.clipped, 1e-5f) << c.in;
    }
    // The curve is continuous across both joints.
    EXPECT_NEAR(OutputMixer::Clip(-2.5500001f), OutputMixer::Clip(-2.5499999f), 1e-5f);
    EXPECT_NEAR(OutputMixer::Clip(-3.0500001f), OutputMixer::Clip(-3.0499999f), 1e-5f);
}

TEST(OutputMixer, InputGainIsSmoothedAndOutputGainIsImmediate)
{
    MixerFixture f(true);
    f.Run(0.001f);
    f.mixer.SetParameter(OutputMixer::kMixerInputGain, 1.0f); // 24 dB
    f.Run(0.001f);
    const float target = std::pow(10.0f, 24.0f / 20.0f);
    EXPECT_GT(f.mixer.GetGain(0), 1.0f);
    EXPECT_LT(f.mixer.GetGain(kBlock - 1), 0.9f * target) << "a ramp over one block into a 10 ms low-pass";
    for (int b = 0; b < 200; ++b)
        f.Run(0.001f);
    EXPECT_NEAR(f.mixer.GetGain(kBlock - 1), target, target * 0.02f);

    const float before = f.Run(0.001f);
    f.mixer.SetParameter(OutputMixer::kConfMixerOutputGain, (20.0f + 50.0f) / 100.0f); // +20 dB
    const float after = f.Run(0.001f);
    EXPECT_NEAR(after / before, 10.0f, 0.01f);
    EXPECT_FLOAT_EQ(f.mixer.GetOutputGain(), 10.0f);
}

// Blocks that rest on settled smoothers keep the buffers of the last fill; every move of the input gain
// (a ramp, a reset, the same value again, a rate change) must reach them as in the reference, which fills
// every block.
TEST(OutputMixer, RestingBlocksMatchTheReferenceThroughGainMoves)
{
    MixerFixture fast(true, 6.0f);
    MixerFixture reference(true, 6.0f);
    const auto both = [&](auto&& action) {
        action(fast);
        action(reference);
    };
    // Block at which each change lands, and the change.
    struct Move
    {
        int block;
        void (*apply)(MixerFixture&);
    };
    const Move moves[] = {
        {40, [](MixerFixture& f) { f.mixer.SetParameter(OutputMixer::kMixerInputGain, 0.5f); }},
        {41, [](MixerFixture& f) { f.mixer.SetParameter(OutputMixer::kMixerInputGain, 0.5f); }},
        {300, [](MixerFixture& f) { f.mixer.SetParameter(OutputMixer::kMixerInputGain, 0.25f); }},
        {302, [](MixerFixture& f) { f.mixer.SetParameter(OutputMixer::kMixerInputGain, 0.5f); }},
        {600, [](MixerFixture& f) { f.mixer.Reset(false); }},
        {650,
         [](MixerFixture& f) {
             f.mixer.SetParameter(OutputMixer::kMixerInputGain, 0.0f);
             f.mixer.Reset(false);
         }},
        {700, [](MixerFixture& f) { f.mixer.Init(kRate / 2.0f, kBlock); }},
        {701, [](MixerFixture& f) { f.mixer.SetParameter(OutputMixer::kMixerInputGain, 1.0f); }},
    };
    size_t next = 0;
    for (int block = 0; block < 1000; ++block)
    {
        if (next < std::size(moves) && moves[next].block == block)
            both(moves[next++].apply);
        const float x = 0.01f * static_cast<float>(block % 7) - 0.02f;
        const float y = fast.Run(x);
        dsp::cpu::AllowFastArithmetic(false);
        const float yRef = reference.Run(x);
        dsp::cpu::AllowFastArithmetic(true);
        ASSERT_EQ(std::bit_cast<uint32_t>(y), std::bit_cast<uint32_t>(yRef)) << "block " << block;
        for (uint32_t i = 0; i < kBlock; ++i)
        {
            ASSERT_EQ(std::bit_cast<uint32_t>(fast.mixer.GetGain(i)),
                      std::bit_cast<uint32_t>(reference.mixer.GetGain(i)))
                << "block " << block << " sample " << i;
            ASSERT_EQ(std::bit_cast<uint32_t>(fast.mixer.GetCompensation(i)),
                      std::bit_cast<uint32_t>(reference.mixer.GetCompensation(i)))
                << "block " << block << " sample " << i;
        }
    }
    EXPECT_EQ(next, std::size(moves));
    EXPECT_NEAR(fast.mixer.GetGain(kBlock - 1), std::pow(10.0f, 24.0f / 20.0f), 0.3f);
}
