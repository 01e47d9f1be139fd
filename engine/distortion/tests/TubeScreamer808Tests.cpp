/*
 * Tests the pedal model through its diode-solver function and through complete renders. Configure
 * sets the controls, and RenderPedal then initialises the pedal and feeds one signal to both
 * channels, returning the left output. Settings therefore have to be made before RenderPedal is
 * called. Tests that must not run Init again, or that inspect the output buffers, drive the rig
 * themselves.
 */
#include "engine/distortion/TubeScreamer808.h"
#include "engine/distortion/tests/DriveModelTestKit.h"
#include "testkit/SignalAnalysis.h"

#include <boost/math/special_functions/lambert_w.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using dsp::TubeScreamer808;
using drivetest::Rig;

constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 64;

// The defaults give a fully wet pedal with -10 dB of input gain. The gain goes through
// SetParameterPlain because it is given in decibels, unlike the four control positions.
void Configure(TubeScreamer808& p, float drive, float tone, float level, float dryWet = 1.0f, float inGainDb = -10.0f)
{
    p.SetParameter(TubeScreamer808::kDryWet, dryWet);
    p.SetParameter(TubeScreamer808::kDrive, drive);
    p.SetParameter(TubeScreamer808::kTone, tone);
    p.SetParameter(TubeScreamer808::kLevel, level);
    p.SetParameterPlain(TubeScreamer808::kInGainCompensated, inGainDb);
}

// Init runs on each call, so one pedal can be rendered repeatedly without carrying signal over by
// way of this helper. The right output is collected but dropped.
std::vector<float> RenderPedal(TubeScreamer808& p, const std::vector<float>& input)
{
    p.Init(kRate, kBlock);
    // This rig takes the channel counts first and the block size last.
    Rig rig(6, 2, kBlock);
    std::vector<float> right;
    return drivetest::Render(p, rig, input, &right, &input);
}

TEST(TubeScreamer808, WrightOmegaApproximation)
{
    EXPECT_FLOAT_EQ(TubeScreamer808::WrightOmega(0.0f), 0.56714326f);
    // The exact value here is about exp(-7.5) = 0.00055; the approximation cuts off to exactly 0
    // instead, which is why the scan below starts at -7.
    EXPECT_EQ(TubeScreamer808::WrightOmega(-7.5f), 0.0f);
    double worst = 0.0;
    for (double x = -7.0; x <= 40.0; x += 0.01)
    {
        // Wright omega of x is the Lambert W function of exp(x), the w that solves w + ln(w) = x.
        // At x = 0 that is 0.567143, the value checked above.
        const double exact = boost::math::lambert_w0(std::exp(x));
        worst = std::max(worst, std::fabs(TubeScreamer808::WrightOmega(static_cast<float>(x)) - exact));
    }
    // The limit is an absolute error. At x = 40 the exact result is about 36.4, so 0.2 there is
    // near half a percent, but for small results it is loose.
    EXPECT_LT(worst, 0.2);
}

TEST(TubeScreamer808, DryMixPassesTheInputAndSilenceStaysSilent)
{
    TubeScreamer808 pedal;
    Configure(pedal, 1.0f, 0.5f, 1.0f, 0.0f);
    const std::vector<float> input = drivetest::Sine(440.0, kRate, 16 * kBlock, 0.8);
    EXPECT_EQ(RenderPedal(pedal, input), input);

    TubeScreamer808 quiet;
    Configure(quiet, 1.0f, 0.5f, 1.0f);
    // The approximate diode solve leaves a DC level far below hearing.
    const std::vector<float> silence(16 * kBlock, 0.0f);
    EXPECT_LT(testkit::Peak(RenderPedal(quiet, silence)), 1e-4);
    EXPECT_EQ(quiet.GetParameter(TubeScreamer808::kClippingLED), 0.0f);
}

TEST(TubeScreamer808, ClipsLoudSignalsAndBlocksDc)
{
    TubeScreamer808 pedal;
    Configure(pedal, 1.0f, 0.5f, 1.0f);
    const std::vector<float> soft = drivetest::Sine(220.0, kRate, 64 * kBlock, 0.01);
    const std::vector<float> loud = drivetest::Sine(220.0, kRate, 64 * kBlock, 1.0);
    const size_t tail = 32 * kBlock;
    // The vector returned by RenderPedal is a temporary; it lives until the end of this statement,
    // so Rms may read through the pointer, but the pointer must not be kept.
    const double softRms = testkit::Rms(RenderPedal(pedal, soft).data() + tail, tail);
    // A second pedal keeps the LED reading below tied to the loud signal alone.
    TubeScreamer808 pedal2;
    Configure(pedal2, 1.0f, 0.5f, 1.0f);
    const std::vector<float> loudOut = RenderPedal(pedal2, loud);
    const double loudRms = testkit::Rms(loudOut.data() + tail, tail);
    // 40 dB more input gives far less than 40 dB more output.
    EXPECT_GT(softRms, 0.0);
    // The inputs differ by a factor of 100. A limit of 25 dB lets the outputs differ by less than
    // a factor of 17.8.
    EXPECT_LT(20.0 * std::log10(loudRms / softRms), 25.0);
    EXPECT_TRUE(testkit::AllFinite(loudOut));
    EXPECT_GT(pedal2.GetParameter(TubeScreamer808::kClippingLED), 0.5f);

    TubeScreamer808 dc;
    Configure(dc, 0.5f, 0.5f, 1.0f);
    const std::vector<float> constant(48000, 0.5f);
    const std::vector<float> out = RenderPedal(dc, constant);
    // The input is one second of constant 0.5, and the last 4096 samples, about 85 ms, are
    // averaged after the step has decayed.
    EXPECT_LT(std::fabs(testkit::Mean(out.data() + out.size() - 4096, 4096)), 1e-3);
}

TEST(TubeScreamer808, CompensatedInputGainKeepsSmallSignalsLevel)
{
    const std::vector<float> input = drivetest::Sine(700.0, kRate, 64 * kBlock, 0.001);
    const size_t tail = 32 * kBlock;
    TubeScreamer808 low;
    Configure(low, 0.3f, 0.5f, 1.0f, 1.0f, -10.0f);
    TubeScreamer808 high;
    // The input gains differ by 20 dB and everything else is equal, so the pedal has to take those
    // 20 dB out again. The sine peaks at 0.001 to stay clear of clipping, which would hide the
    // difference.
    Configure(high, 0.3f, 0.5f, 1.0f, 1.0f, 10.0f);
    const double lowRms = testkit::Rms(RenderPedal(low, input).data() + tail, tail);
    const double highRms = testkit::Rms(RenderPedal(high, input).data() + tail, tail);
    EXPECT_NEAR(20.0 * std::log10(highRms / lowRms), 0.0, 0.5);
}

TEST(TubeScreamer808, ResetRecomputesTheToneFilter)
{
    const std::vector<float> input = drivetest::Sine(3000.0, kRate, 16 * kBlock, 0.05);
    TubeScreamer808 fresh;
    Configure(fresh, 0.2f, 0.0f, 1.0f);
    const std::vector<float> expected = RenderPedal(fresh, input);

    TubeScreamer808 used;
    Configure(used, 0.2f, 0.9f, 1.0f);
    RenderPedal(used, input);
    used.SetParameter(TubeScreamer808::kTone, 0.0f);
    // RenderPedal would call Init and recompute the filter by itself, so the rig is driven
    // directly here. The tone is changed before Reset, which must both pick up the new value and
    // clear the history for the output to match bit for bit.
    used.Reset(false);
    Rig rig(6, 2, kBlock);
    std::vector<float> right;
    EXPECT_EQ(drivetest::Render(used, rig, input, &right, &input), expected);
}

TEST(TubeScreamer808, MonoLeavesTheSecondOutputUntouched)
{
    TubeScreamer808 pedal;
    Configure(pedal, 0.5f, 0.5f, 1.0f);
    pedal.SetParameter(TubeScreamer808::kStereo, 0.0f);
    pedal.Init(kRate, kBlock);
    Rig rig(6, 2, kBlock);
    rig.Fill(rig.Out(1), 7.0f);
    rig.Fill(rig.In(0), 0.3f);
    rig.Fill(rig.In(1), 0.3f);
    dsp::RunModule(pedal, rig.Context());
    EXPECT_EQ(rig.Out(1)[0], 7.0f);
    // A nonzero last sample shows that the module did process the block, so the untouched marker
    // on output 1 is not just the result of doing nothing.
    EXPECT_NE(rig.Out(0)[kBlock - 1], 0.0f);
}
} // namespace
