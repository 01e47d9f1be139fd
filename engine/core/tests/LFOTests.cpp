/*
 * Renders the LFO through a block runner and checks its samples against values worked out from
 * phase, fade time or random seed. The parameters that shape the start of a run are set before
 * Init, then blocks are rendered and indexed by sample. At 480 Hz and 48000 samples per second a
 * cycle takes 100 samples while a block takes 48, so cycle starts fall at changing places inside
 * blocks. Comparisons between two LFOs rely on equal seeds and equal parameters, since the
 * sample-and-hold values depend on how many draws came before.
 */
#include "engine/core/LFO.h"
#include "engine/core/XorShiftRandom.h"

#include "GeneratorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using dsp::LFO;

constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 48;
// The seed must not be zero: a xorshift generator that starts at zero stays there. The tests that
// predict or repeat the random values all start from this one.
constexpr uint32_t kSeed = 0x2545F491u;

// 480 Hz: one cycle every 100 samples, so sample j sits at phase j / 100.
struct LFOFixture : ::testing::Test
{
    // Parameters go in before Init, so the reset done there already sees them. Tests that need a
    // fade, stereo mode or start phase set it before calling this.
    void Start(float waveform, float rate = 480.0f)
    {
        lfo.SetParameterPlain(LFO::kWaveform, waveform);
        lfo.SetParameterPlain(LFO::kRateUnSynced, rate);
        lfo.Init(kRate, static_cast<int32_t>(kBlock));
    }
    std::vector<float> Render(uint32_t blocks, uint32_t channel = 0) { return runner.Render(lfo, blocks, channel); }

    LFO lfo {"LFO", kSeed};
    generatortest::BlockRunner runner {kBlock, 2, 3};
};

struct WaveCase
{
    float waveform;
    // The four phases stay clear of 0, 0.5 and 1, where the saws or the square jump and a tiny
    // phase error would flip the result.
    float expected[4]; // at phases 0.1, 0.3, 0.6, 0.85
};

TEST_F(LFOFixture, FiveWaveformsOverOneCycle)
{
    // The rows follow from the phase p: a sine; a triangle that rises as 4p up to p = 0.25 (0.1
    // gives 0.4) and falls as 2 - 4p up to 0.75 (0.3 gives 0.8); a saw 1 - 2p; its negation; and a
    // square that is 1 in the first half.
    const WaveCase cases[] = {
        {0.0f, {0.5877853f, 0.9510565f, -0.5877853f, -0.8090170f}},
        {1.0f, {0.4f, 0.8f, -0.4f, -0.6f}},
        {2.0f, {0.8f, 0.4f, -0.2f, -0.7f}},
        {3.0f, {-0.8f, -0.4f, 0.2f, 0.7f}},
        {4.0f, {1.0f, 1.0f, -1.0f, -1.0f}},
    };
    for (const WaveCase& c : cases)
    {
        // A new LFO and runner for each case make sample 0 phase 0 again; a shared LFO would carry
        // on from where the previous case stopped.
        LFO lfoUnderTest("LFO", kSeed);
        lfoUnderTest.SetParameterPlain(LFO::kWaveform, c.waveform);
        lfoUnderTest.SetParameterPlain(LFO::kRateUnSynced, 480.0f);
        lfoUnderTest.Init(kRate, static_cast<int32_t>(kBlock));
        generatortest::BlockRunner r {kBlock, 2, 3};
        // Five blocks give 240 samples, enough for the highest index read, 85 + 100 = 185.
        const std::vector<float> out = r.Render(lfoUnderTest, 5);
        const int at[4] = {10, 30, 60, 85};
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_NEAR(out[at[k]], c.expected[k], 1e-5f) << "waveform " << c.waveform << " phase " << at[k];
            EXPECT_NEAR(out[at[k] + 100], c.expected[k], 1e-5f) << "second cycle";
        }
    }
}

TEST_F(LFOFixture, TriangleQuarterPointsAndUnipolarSquare)
{
    Start(1.0f);
    const std::vector<float> triangle = Render(3);
    EXPECT_NEAR(triangle[0], 0.0f, 1e-6f);
    EXPECT_NEAR(triangle[25], 1.0f, 1e-5f);
    EXPECT_NEAR(triangle[50], 0.0f, 1e-5f);
    EXPECT_NEAR(triangle[75], -1.0f, 1e-5f);

    // The LFO keeps running here, so the square starts at an unknown point of the cycle. The check
    // therefore only asks that each of the 240 samples, more than two cycles, is one of the two
    // unipolar levels.
    lfo.SetParameterPlain(LFO::kWaveform, 4.0f);
    lfo.SetParameter(LFO::kUnipolar, 1.0f);
    const std::vector<float> square = Render(5);
    for (float v : square)
        ASSERT_TRUE(v == 1.0f || v == 0.0f) << v;
}

TEST_F(LFOFixture, AmplitudeModulationScalesTheBlock)
{
    Start(4.0f, 0.0f); // phase 0: the square reads 1
    // Input 1 adds to the amplitude: 1 - 0.25 = 0.75, and the held square passes that through as
    // its output. Only the last sample is compared, which leaves the course of the gain within the
    // block open.
    runner.SetInput(1, -0.25f);
    const std::vector<float> out = Render(2);
    EXPECT_EQ(out.back(), 0.75f);
    // With the flag cleared the input no longer counts and the amplitude returns to 1.
    runner.SetInput(1, 0.0f, false);
    EXPECT_EQ(Render(1).back(), 1.0f);
}

TEST_F(LFOFixture, StereoSpreadOffsetsTheSecondChannelByHalfACycle)
{
    for (float waveform : {0.0f, 1.0f, 2.0f, 3.0f, 4.0f})
    {
        LFO stereo("LFO", kSeed);
        stereo.SetParameterPlain(LFO::kWaveform, waveform);
        stereo.SetParameterPlain(LFO::kRateUnSynced, 480.0f);
        stereo.SetParameterPlain(LFO::kStereo, 1.0f);
        stereo.SetParameterPlain(LFO::kStereoSpread, 180.0f);
        stereo.Init(kRate, static_cast<int32_t>(kBlock));
        generatortest::BlockRunner r {kBlock, 2, 3};
        std::vector<float> left;
        std::vector<float> right;
        r.RenderStereo(stereo, 6, left, right);
        // A spread of 180 degrees is half of the 100-sample cycle, so the right channel runs 50
        // samples ahead of the left. The chosen samples avoid the jumps at multiples of 50, and
        // the last one reads left[190], within the 288 rendered.
        for (int j : {3, 10, 30, 40, 60, 85, 140})
            EXPECT_NEAR(right[j], left[j + 50], 1e-5f) << "waveform " << waveform << " sample " << j;
    }
}

TEST_F(LFOFixture, FadeInNeverExceedsUnityAndEndsAtExactlyOne)
{
    // The fades run from 24 samples, which is shorter than one block, to 48000 samples, which is
    // 1000 blocks.
    for (float fade : {0.0005f, 0.002f, 0.5f, 1.0f})
    {
        LFO faded("LFO", kSeed);
        faded.SetParameterPlain(LFO::kWaveform, 4.0f);
        faded.SetParameterPlain(LFO::kRateUnSynced, 0.0f); // the square stays at 1: output = gain
        faded.SetParameterPlain(LFO::kFade, fade);
        faded.Init(kRate, static_cast<int32_t>(kBlock));
        generatortest::BlockRunner r {kBlock, 2, 3};
        // Rounding up counts a partly used block as a whole one: 0.0005 s is half a block and
        // gives 1.
        const uint32_t fadeBlocks = static_cast<uint32_t>(std::ceil(fade * kRate / kBlock));
        const std::vector<float> out = r.Render(faded, fadeBlocks + 4);
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_LE(std::fabs(out[i]), 1.0f) << "fade " << fade << " sample " << i;
        EXPECT_NEAR(out[0], 0.0f, 1e-6f) << fade;
        // One more block is left out after the computed end, so the exact comparison with 1 starts
        // only once the fade is surely over.
        for (std::size_t i = static_cast<std::size_t>(fadeBlocks + 1) * kBlock; i < out.size(); ++i)
            ASSERT_EQ(out[i], 1.0f) << "fade " << fade << " sample " << i;
        EXPECT_EQ(faded.GetFadeLevel(), 1.0f);
        if (fade == 1.0f)
        {
            // The fade is exponential in time: at half of the one second the gain is (e^5 - 1) /
            // (e^10 - 1), about 0.0067, where a linear fade would already be at 0.5.
            EXPECT_NEAR(out[24000], (std::exp(5.0f) - 1.0f) / 22025.5f, 2e-4f);
            EXPECT_NEAR(out[47999], 1.0f, 2e-3f);
        }
    }
}

TEST_F(LFOFixture, WithoutFadeARestartKeepsFullGain)
{
    Start(4.0f, 0.0f);
    EXPECT_EQ(Render(1)[0], 1.0f);
    runner.Context().mPlaying = true; // transport start restarts the transport-locked LFO
    EXPECT_EQ(Render(1)[0], 1.0f);
}

TEST_F(LFOFixture, TransportStartRestartsTheFade)
{
    lfo.SetParameterPlain(LFO::kFade, 0.01f);
    Start(4.0f, 0.0f);
    // The 0.01 s fade lasts 480 samples or 10 blocks, so 20 blocks complete it before the
    // transport starts.
    Render(20);
    EXPECT_EQ(lfo.GetFadeLevel(), 1.0f);
    runner.Context().mPlaying = true;
    const std::vector<float> out = Render(1);
    // The restarted gain begins again near 0, and after 48 of the 480 samples it is still below 1.
    EXPECT_LT(out[0], 0.001f);
    EXPECT_LT(lfo.GetFadeLevel(), 1.0f);
}

TEST_F(LFOFixture, SampleAndHoldDrawsSeededValuesAtCycleStarts)
{
    Start(5.0f);
    const std::vector<float> out = Render(10); // 480 samples: triggers at 0, 100, ... 400
    // Init draws twice (the reset's restart, then the reset itself) and the first block's "MidiSync"
    // update restarts once more; the first trigger then draws the fourth value.
    uint32_t state = kSeed;
    std::vector<float> expected;
    // The 32-bit draw is scaled to 0..1 and then to -1..1, so 0x80000000 becomes 0.5 and then 0.
    // The comparison below is exact, so this must round just as the LFO does.
    for (int i = 0; i < 7; ++i)
        expected.push_back(static_cast<float>(dsp::XorShift32(state)) * 0x1p-32f * 2.0f - 1.0f);
    // Entries 0 to 2 are the draws used up before the first trigger, so cycle 0 holds expected[3].
    // The four complete cycles are compared; the samples from 400 on are not.
    for (int cycle = 0; cycle < 4; ++cycle)
        for (int j = 0; j < 100; ++j)
            ASSERT_EQ(out[cycle * 100 + j], expected[3 + cycle]) << cycle << " " << j;

    LFO twin("LFO", kSeed);
    twin.SetParameterPlain(LFO::kWaveform, 5.0f);
    twin.SetParameterPlain(LFO::kRateUnSynced, 480.0f);
    twin.Init(kRate, static_cast<int32_t>(kBlock));
    generatortest::BlockRunner r {kBlock, 2, 3};
    EXPECT_EQ(r.Render(twin, 10), out);
}

TEST_F(LFOFixture, SampleAndHoldStereoModes)
{
    lfo.SetParameterPlain(LFO::kStereo, 1.0f);
    lfo.SetParameterPlain(LFO::kSnHStereoMode, 1.0f);
    Start(5.0f);
    std::vector<float> left;
    std::vector<float> right;
    // Sample 96 shows the effect: its reference is left[143], which already holds the value drawn
    // at sample 100, so the right channel changes four samples before the left.
    runner.RenderStereo(lfo, 10, left, right);
    // Channel 1 is the negation of channel 0's held value as it stands at the end of each block.
    for (std::size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ(right[i], -left[(i / kBlock) * kBlock + kBlock - 1]) << i;

    // Mode 0 with no spread: channel 1 takes channel 0's new value at each trigger.
    LFO same("LFO", kSeed);
    same.SetParameterPlain(LFO::kWaveform, 5.0f);
    same.SetParameterPlain(LFO::kRateUnSynced, 480.0f);
    same.SetParameterPlain(LFO::kStereo, 1.0f);
    same.Init(kRate, static_cast<int32_t>(kBlock));
    generatortest::BlockRunner r {kBlock, 2, 3};
    // RenderStereo appends, so the samples of the first part must go before the vectors are used
    // again.
    left.clear();
    right.clear();
    r.RenderStereo(same, 10, left, right);
    for (std::size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ(right[i], left[i]) << i;
}

TEST_F(LFOFixture, FeedbackParametersAndSmoothing)
{
    lfo.SetParameterPlain(LFO::kPhaseInit, 90.0f);
    Start(0.0f, 480.0f);
    Render(1);
    // Both feedback values describe the first sample of the block. The phase reads 90 / 360 =
    // 0.25, not the 0.73 reached 48 samples later.
    EXPECT_EQ(lfo.GetParameterPlain(LFO::kCurrentValueLFeedback), runner.Output(0)[0]);
    EXPECT_NEAR(lfo.GetParameterPlain(LFO::kCurrentPhaseFeedback), 0.25f, 1e-6f);
    EXPECT_NEAR(runner.Output(0)[0], 1.0f, 1e-6f);

    // Smoothing lags a square edge instead of jumping.
    LFO smooth("LFO", kSeed);
    smooth.SetParameterPlain(LFO::kWaveform, 4.0f);
    smooth.SetParameterPlain(LFO::kRateUnSynced, 0.0f);
    smooth.SetParameterPlain(LFO::kSmooth, 0.005f);
    smooth.Init(kRate, static_cast<int32_t>(kBlock));
    generatortest::BlockRunner r {kBlock, 2, 3};
    const std::vector<float> out = r.Render(smooth, 10);
    EXPECT_GT(out[0], 0.0f);
    EXPECT_LT(out[0], 0.1f);
    // The smoother covers 1 - e^-5, about 0.993, of a step within its time. 0.005 s is 240
    // samples, so index 239 is the last of them; the first sample has moved only about 0.02.
    EXPECT_NEAR(out[239], 1.0f - std::exp(-5.0f), 1e-3f);
}

TEST(LFOFirstSampleOnly, KeepsEveryBlocksFirstValueAndTheStateOfLaterBlocks)
{
    struct Case
    {
        float waveform;
        float smooth;
        bool wholeBlock; // the rest of the block is still written
    };
    // Sine, square, sample and hold; square with smoothing.
    for (const Case c :
         {Case {0.0f, 0.0f, false}, Case {4.0f, 0.0f, false}, Case {5.0f, 0.0f, true}, Case {4.0f, 0.003f, true}})
    {
        std::vector<float> outputs[2];
        float feedback[2][2] = {};
        for (const bool firstOnly : {false, true})
        {
            LFO lfo("LFO", kSeed);
            lfo.SetParameterPlain(LFO::kWaveform, c.waveform);
            // A cycle of about 369 samples is no multiple of the block, so cycle starts fall at
            // different offsets within the 40 blocks.
            lfo.SetParameterPlain(LFO::kRateUnSynced, 130.0f);
            lfo.SetParameterPlain(LFO::kSmooth, c.smooth);
            lfo.SetFirstSampleOnly(firstOnly);
            lfo.Init(kRate, static_cast<int32_t>(kBlock));
            generatortest::BlockRunner r {kBlock, 2, 3};
            // The flag doubles as the index: 0 holds the full rendering and 1 the one with only
            // first samples.
            outputs[firstOnly] = r.Render(lfo, 40);
            feedback[firstOnly][0] = lfo.GetParameterPlain(LFO::kCurrentValueLFeedback);
            feedback[firstOnly][1] = lfo.GetParameterPlain(LFO::kCurrentPhaseFeedback);
        }
        for (uint32_t b = 0; b < 40; ++b)
            EXPECT_EQ(outputs[1][b * kBlock], outputs[0][b * kBlock]) << c.waveform << " block " << b;
        if (c.wholeBlock)
        {
            EXPECT_EQ(outputs[1], outputs[0]) << c.waveform;
        }
        // Equal value and phase after 40 blocks show that leaving out samples did not shift the
        // LFO's state.
        EXPECT_EQ(feedback[1][0], feedback[0][0]) << c.waveform;
        EXPECT_EQ(feedback[1][1], feedback[0][1]) << c.waveform;
    }
}

TEST(LFODefaultsTest, ParametersAndNames)
{
    LFO lfo;
    EXPECT_EQ(lfo.GetName(), "LFO");
    EXPECT_EQ(lfo.GetParameterCount(), LFO::kParameterCount);
    EXPECT_EQ(lfo.GetParameterPlain(LFO::kMode), 2.0f);
    EXPECT_EQ(lfo.GetParameter(LFO::kAmp), 1.0f);
    EXPECT_EQ(lfo.Parameter(LFO::kWaveform).mStepCount, 6.0f);
    EXPECT_EQ(lfo.GetParameterPlain(LFO::kCurrentValueLFeedback), -1.0f);
    dsp::BoundedStringBuffer<64> name;
    lfo.GetParameterName(LFO::kCurrentValueLFeedback, name);
    EXPECT_EQ(name.View(), "LFO_CurrentValueLFeedback");
}

// The LFO child of the one-LFO effects.
TEST(DefaultLfo, IsNamedLfoAndPrefixesItsParameters)
{
    dsp::LFO lfo;
    EXPECT_EQ(lfo.GetName(), "LFO");
    dsp::BoundedStringBuffer<64> name;
    lfo.GetParameterName(dsp::LFO::kWaveform, name);
    EXPECT_EQ(std::string(name.View()), "LFO_Waveform");
}
} // namespace
