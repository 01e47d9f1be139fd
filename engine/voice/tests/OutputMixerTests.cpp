#include "engine/voice/OutputMixer.h"

#include "testkit/ModuleBlockRig.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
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
