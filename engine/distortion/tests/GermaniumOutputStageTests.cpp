/*
 * Checks settling, reset, block length and control changes of the output stage by running it on
 * silence, tones and a sine. MakeStage sets the control target, the rate and the block length,
 * then resets; RunStage feeds such a stage block by block with a zero second input. State carries
 * over between calls, so two runs can be compared only when both stages have the same history
 * since their last Reset. Fast arithmetic is a switch outside the stage, so the test that turns it
 * off turns it on again before the next block.
 */
#include "engine/core/WideKernels.h"
#include "engine/distortion/GermaniumOutputStage.h"
#include "engine/distortion/tests/DriveModelTestKit.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Processor::GermaniumOutputStage;

constexpr float kRate = 48000.0f;
constexpr int32_t kBlock = 64;

// The target is set before Reset because Reset puts the control on it; a target set later is
// approached by a glide.
GermaniumOutputStage MakeStage()
{
    GermaniumOutputStage stage;
    stage.SetControlTarget(0.99f);
    stage.SampleRateSetup(kRate, kBlock);
    stage.Reset();
    return stage;
}

// Process takes no length and handles kBlock samples a call, so only whole blocks run. A remainder
// stays 0 in the output: 100 samples give one block of 64 and 36 zeros.
std::vector<float> RunStage(GermaniumOutputStage& stage, const std::vector<float>& input)
{
    const std::vector<float> zeros(kBlock, 0.0f);
    std::vector<float> output(input.size());
    for (size_t start = 0; start + kBlock <= input.size(); start += kBlock)
        stage.Process(input.data() + start, zeros.data(), output.data() + start);
    return output;
}

// With fast arithmetic and a settled control the stage forms its first junction's state terms as sums over its
// states: it follows the step within roundings, before a change of its control, through its glide and with the
// new control's coefficients after it.
TEST(GermaniumOutputStage, SumsFollowTheStepThroughAControlChange)
{
    GermaniumOutputStage fast = MakeStage();
    GermaniumOutputStage reference = MakeStage();
    const std::vector<float> zeros(kBlock, 0.0f);
    std::vector<float> x(kBlock), y(kBlock), yRef(kBlock);
    double peak = 0.0;
    double worst = 0.0;
    for (int block = 0; block < 2000; ++block)
    {
        if (block == 1000)
        {
            fast.SetControlTarget(0.4f);
            reference.SetControlTarget(0.4f);
        }
        for (int32_t i = 0; i < kBlock; ++i)
            x[i] = 0.2f * std::sin(0.017f * static_cast<float>(block * kBlock + i));
        fast.Process(x.data(), zeros.data(), y.data());
        // The switch is off for the reference alone; the fast stage has already run this block
        // with it on.
        dsp::cpu::AllowFastArithmetic(false);
        reference.Process(x.data(), zeros.data(), yRef.data());
        dsp::cpu::AllowFastArithmetic(true);
        for (int32_t i = 0; i < kBlock; ++i)
        {
            const double difference = std::fabs(static_cast<double>(y[i]) - static_cast<double>(yRef[i]));
            peak = std::max(peak, std::fabs(static_cast<double>(yRef[i])));
            worst = std::max(worst, difference);
        }
    }
    EXPECT_GT(worst, 0.0) << "the sums were not used";
    EXPECT_LT(worst, 1e-6 * peak) << worst << " of " << peak;
}

TEST(GermaniumOutputStage, ResetLandsTheControlOnItsTarget)
{
    GermaniumOutputStage stage = MakeStage();
    EXPECT_EQ(stage.GetControlValue(), 0.99f);
    RunStage(stage, std::vector<float>(16 * kBlock, 0.1f));
    EXPECT_EQ(stage.GetControlValue(), 0.99f);
}

TEST(GermaniumOutputStage, BiasSettlesFromItsStartValue)
{
    GermaniumOutputStage stage = MakeStage();
    // Two seconds are 96000 samples, or 1500 whole blocks. The sample at a quarter of the output
    // lies half a second in, so the last check asks for further decay after that.
    const std::vector<float> output = RunStage(stage, std::vector<float>(static_cast<size_t>(2 * kRate), 0.0f));
    EXPECT_NEAR(output[0], 3.8f, 0.4f);
    EXPECT_TRUE(testkit::AllFinite(output));
    EXPECT_LT(std::fabs(output.back()), 0.05f);
    EXPECT_LT(std::fabs(output.back()), std::fabs(output[output.size() / 4]));
}

TEST(GermaniumOutputStage, ProcessesExactlyTheStoredCount)
{
    GermaniumOutputStage stage = MakeStage();
    std::vector<float> input(kBlock + 8, 0.2f);
    std::vector<float> zeros(kBlock + 8, 0.0f);
    // The last 8 samples are guards: they keep 7.0 unless Process writes past its stored count.
    std::vector<float> output(kBlock + 8, 7.0f);
    stage.Process(input.data(), zeros.data(), output.data());
    for (int32_t i = 0; i < kBlock; ++i)
        EXPECT_NE(output[i], 7.0f) << i;
    for (int32_t i = kBlock; i < kBlock + 8; ++i)
        EXPECT_EQ(output[i], 7.0f) << i;
}

TEST(GermaniumOutputStage, PassesSignalsAndResetsToTheSameState)
{
    std::vector<float> input(static_cast<size_t>(2 * kRate), 0.0f);
    const std::vector<float> tone = drivetest::Sine(220.0, kRate, input.size() / 2, 0.3);
    std::copy(tone.begin(), tone.end(), input.begin() + input.size() / 2);

    GermaniumOutputStage fresh = MakeStage();
    const std::vector<float> expected = RunStage(fresh, input);
    const size_t half = input.size() / 2;
    // The first second is silence for the bias to settle; the level is taken from the last half
    // second, with the tone running.
    EXPECT_GT(testkit::Rms(expected.data() + half + half / 2, half / 2), 0.01);
    EXPECT_TRUE(testkit::AllFinite(expected));

    GermaniumOutputStage used = MakeStage();
    RunStage(used, drivetest::Sine(880.0, kRate, 20 * kBlock, 2.0));
    used.Reset();
    // Exact equality, so any state that Reset left behind from the loud tone would show.
    EXPECT_EQ(RunStage(used, input), expected);

    const std::vector<float> loud = RunStage(used, drivetest::Sine(110.0, kRate, static_cast<size_t>(kRate), 4.0));
    EXPECT_TRUE(testkit::AllFinite(loud));
    EXPECT_LT(testkit::Peak(loud), 100.0);
}
} // namespace
