/*
 * Checks EnvFollower through its rendered output and its window length. Each case builds a new
 * follower, sets parameters before Init and runs it on constant input, so the expected envelope is
 * known in closed form. At 48 samples per block and 48 kHz one block lasts 1 ms, which turns block
 * counts into times directly.
 */
#include "engine/fx/EnvFollower.h"

#include "engine/distortion/tests/PreampTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using dsp::EnvFollower;

constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 48;

TEST(EnvFollower, WindowLengthSelectsRmsOrPeakDetection)
{
    // The length is milliseconds times 48, with a floor of one sample: 10 ms gives 480, 0.03 ms is
    // 1.44 and gives 1, and 0 also gives 1.
    const struct
    {
        float ms;
        int32_t length;
    } cases[] = {{10.0f, 480}, {0.0f, 1}, {0.03f, 1}, {100.0f, 4800}};
    for (const auto& c : cases)
    {
        EnvFollower follower;
        follower.SetParameterPlain(EnvFollower::kRmsWindowDurationMs, c.ms);
        follower.Init(kRate, kBlock);
        preamptest::Rig rig(kBlock, 3, 1);
        rig.Run(follower);
        EXPECT_EQ(follower.GetWindowLength(), c.length) << c.ms;
    }
}

TEST(EnvFollower, StepReachesItsTargetWithinTheAttackTime)
{
    preamptest::ScopedFlushDenormals ftz;
    EnvFollower follower;
    follower.SetParameterPlain(EnvFollower::kRmsWindowDurationMs, 0.0f);
    follower.SetParameterPlain(EnvFollower::kFixedLinearGain, 1.0f);
    follower.SetParameterPlain(EnvFollower::kAttack, 0.01f);
    follower.Init(kRate, kBlock);
    preamptest::Rig rig(kBlock, 3, 1);
    const auto out = rig.Render(follower, preamptest::Constant(1.0f), 20);
    // The attack time counts as the time to cover 1 - e^-5, about 99.3 %, of a step, so the time
    // constant is a fifth of it.
    const float reached = 1.0f - std::exp(-5.0f);
    const auto first = std::find_if(out.begin(), out.end(), [&](float v) { return v >= reached - 1e-5f; });
    ASSERT_NE(first, out.end());
    // The index is zero-based, hence + 1; 0.01 s is 480 samples, with one sample of slack.
    EXPECT_NEAR(static_cast<double>(first - out.begin() + 1), 0.01 * kRate, 1.0);
}

TEST(EnvFollower, GateAndStereoDetection)
{
    preamptest::ScopedFlushDenormals ftz;
    // Runs 200 ms and returns the last sample. oneInput leaves the follower with a single input
    // buffer.
    const auto settled = [](float level, float thresholdDb, bool gate, bool stereo, bool oneInput) {
        EnvFollower follower;
        follower.SetParameterPlain(EnvFollower::kFixedLinearGain, 1.0f);
        follower.SetParameterPlain(EnvFollower::kThreshold, thresholdDb);
        follower.SetParameter(EnvFollower::kThresholdActive, gate ? 1.0f : 0.0f);
        follower.SetParameter(EnvFollower::kStereoInput, stereo ? 1.0f : 0.0f);
        follower.Init(kRate, kBlock);
        preamptest::Rig rig(kBlock, oneInput ? 1 : 3, 1);
        return rig.Render(follower, preamptest::Constant(level), 200).back();
    };
    EXPECT_NEAR(settled(0.1f, -120.0f, true, false, false), 0.1f, 1e-4f); // a gate at -120 dB stays off
    // -20 dB is 0.1, so 0.05 is below the gate and must give exact zero, while 0.2 on the next
    // line passes unchanged.
    EXPECT_EQ(settled(0.05f, -20.0f, true, false, false), 0.0f);
    EXPECT_NEAR(settled(0.2f, -20.0f, true, false, false), 0.2f, 1e-4f);
    // A stereo follower with a single input detects (|L| + |L|) / 2.
    EXPECT_NEAR(settled(0.3f, -120.0f, false, true, true), 0.3f, 1e-4f);
}
} // namespace
