/*
 * Checks PlatePreamp at two levels: its static parts (Curve, Comp and the oversampling factor)
 * against fixed numbers, and the whole module by rendering sines or constants and measuring level,
 * harmonics or energy in bands. The module tests set parameters, call Init, render, and then
 * measure a late stretch of the output, after gains and filters have settled. Filter, meter and
 * glide state lives in the plate, not in the rig, so successive renders on one plate continue from
 * each other.
 */
#include "engine/distortion/PlatePreamp.h"

#include "engine/distortion/tests/PreampTestSupport.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
using dsp::PlatePreamp;

constexpr uint32_t kBlock = 64;

TEST(PlatePreampCurve, PrintedPoints)
{
    PlatePreamp::Curve curve;
    // The first argument is the asymmetry; the second picks the exact form (true) or the
    // approximation (false), which a later test compares.
    curve.Derive(0.0f, true);
    EXPECT_EQ(curve.Evaluate(0.0f), 0.0f);
    EXPECT_NEAR(curve.Evaluate(0.25f), 0.2026f, 5e-5f);
    EXPECT_NEAR(curve.Evaluate(0.5f), 0.3152f, 5e-5f);
    EXPECT_NEAR(curve.Evaluate(-0.5f), -0.3151f, 5e-5f);
    // Far outside the joints the curve flattens to its limit. The two limits differ slightly even
    // at zero asymmetry, 0.34563 against 0.34545, so the signs are checked apart.
    EXPECT_NEAR(curve.Evaluate(100.0f), 0.34563f, 5e-6f);
    EXPECT_NEAR(curve.Evaluate(-100.0f), -0.34545f, 5e-6f);
    EXPECT_NEAR(curve.hiP, 0.72f, 1e-6f);
    EXPECT_NEAR(curve.loN, -0.72f, 1e-6f);

    // Derives again on the same object, so the joints and coefficients of the first call must all
    // be replaced. The positive joint moves out from 0.72 to 0.86 and the negative one in from
    // -0.72 to -0.37.
    curve.Derive(1.0f, true);
    EXPECT_NEAR(curve.Evaluate(-0.25f), -0.2449f, 5e-5f);
    EXPECT_NEAR(curve.Evaluate(-0.5f), -0.3454f, 5e-5f);
    EXPECT_NEAR(curve.Evaluate(0.5f), 0.3023f, 5e-5f);
    EXPECT_NEAR(curve.hiP, 0.86f, 1e-6f);
    EXPECT_NEAR(curve.hiN, -0.35f, 1e-6f);
    EXPECT_NEAR(curve.loN, -0.37f, 1e-6f);
}

TEST(PlatePreampCurve, JointsAreContinuousInValueAndSlope)
{
    for (const float s : {0.0f, 0.3f, 1.0f})
    {
        PlatePreamp::Curve curve;
        curve.Derive(s, true);
        for (const float joint : {curve.hiP, curve.loP, curve.hiN, curve.loN})
        {
            // The nearest floats on either side of the joint are evaluated by different pieces of
            // the curve, so a gap between the pieces shows directly.
            const float below = curve.Evaluate(std::nextafter(joint, -10.0f));
            const float above = curve.Evaluate(std::nextafter(joint, 10.0f));
            EXPECT_NEAR(below, above, 2e-6f) << s << " at " << joint;
            // Second-order one-sided differences on each side of the joint.
            const float h = 2e-4f;
            const float f0 = curve.Evaluate(joint);
            const float slopeBelow = (3.0f * f0 - 4.0f * curve.Evaluate(joint - h) + curve.Evaluate(joint - 2.0f * h)) /
                                     (2.0f * h);
            const float slopeAbove = (-3.0f * f0 + 4.0f * curve.Evaluate(joint + h) -
                                      curve.Evaluate(joint + 2.0f * h)) /
                                     (2.0f * h);
            EXPECT_NEAR(slopeBelow, slopeAbove, 4e-3f) << s << " at " << joint;
        }
    }
}

TEST(PlatePreampCurve, ApproximationKeepsTheShape)
{
    PlatePreamp::Curve exact;
    PlatePreamp::Curve approx;
    exact.Derive(0.6f, true);
    approx.Derive(0.6f, false);
    for (float x = -2.0f; x <= 2.0f; x += 0.01f)
        EXPECT_NEAR(exact.Evaluate(x), approx.Evaluate(x), 0.01f) << x;
}

TEST(PlatePreampComp, PrintedValues)
{
    // The argument is the gain in dB and the result a make-up gain in dB, which falls as the gain
    // rises: 20.2 at -20 dB, -8.1 at 60 dB.
    EXPECT_NEAR(PlatePreamp::Comp(0.0f), 3.413f, 1e-6f);
    EXPECT_NEAR(std::pow(10.0f, PlatePreamp::Comp(0.0f) / 20.0f), 1.4813f, 1e-4f);
    EXPECT_NEAR(PlatePreamp::Comp(20.0f), -5.5469f, 1e-4f);
    EXPECT_NEAR(PlatePreamp::Comp(60.0f), -8.1081f, 1e-4f);
    EXPECT_NEAR(PlatePreamp::Comp(-20.0f), 20.2151f, 1e-4f);
}

TEST(PlatePreampOversampling, FactorFollowsTheRateWhileEnabled)
{
    // Only the listed rates are raised: 44100 and 48000 by 4, their doubles by 2. 50000 stays at 1
    // although it is below 88200, so the choice is not a plain threshold.
    const struct
    {
        float rate;
        bool enabled;
        uint32_t factor;
    } cases[] = {{44100, true, 4},  {48000, true, 4}, {88200, true, 2},  {96000, true, 2},
                 {192000, true, 1}, {50000, true, 1}, {44100, false, 1}, {96000, false, 1}};
    for (const auto& c : cases)
    {
        PlatePreamp plate;
        // The switch is set before Init, and the factor is read after it.
        plate.SetOversamplingEnabled(c.enabled);
        plate.Init(c.rate, kBlock);
        EXPECT_EQ(plate.GetOversamplingFactor(), c.factor) << c.rate << " " << c.enabled;
    }
}

class PlatePreampTest : public ::testing::Test
{
protected:
    // Builds a new rig on each call, so buffers start afresh while the plate keeps its state.
    // Tests that need to preset or inspect buffers hold their own rig instead.
    std::vector<float> Render(PlatePreamp& plate, const std::function<float(std::size_t)>& signal, uint32_t blocks)
    {
        preamptest::Rig rig(kBlock, 3, 2);
        return rig.Render(plate, signal, blocks);
    }

    // As a fixture member it lasts for the whole test body, so all renders of a test run in the
    // same floating-point mode.
    preamptest::ScopedFlushDenormals mFtz;
};

TEST_F(PlatePreampTest, SmallSignalsPassAtUnityAndCompensationAddsItsGain)
{
    for (const bool autoComp : {false, true})
    {
        PlatePreamp plate;
        plate.SetOversamplingEnabled(false);
        plate.SetParameter(PlatePreamp::kAutoComp, autoComp ? 1.0f : 0.0f);
        plate.Init(48000.0f, kBlock);
        const auto out = Render(plate, preamptest::Sine(500.0, 48000.0, 0.01), 200);
        // Skips the first 6400 of 12800 samples, then compares the RMS with that of the input
        // sine, 0.01 / sqrt 2. With compensation on, the surplus must be Comp(0), 3.413 dB.
        const double ratio = testkit::Rms(out.data() + 6400, 6400) / (0.01 / std::sqrt(2.0));
        EXPECT_NEAR(20.0 * std::log10(ratio), autoComp ? 3.413 : 0.0, 0.15) << autoComp;
    }
}

TEST_F(PlatePreampTest, DcIsRemovedByTheToneNetwork)
{
    PlatePreamp plate;
    plate.SetOversamplingEnabled(false);
    plate.Init(48000.0f, kBlock);
    const auto out = Render(plate, preamptest::Constant(0.2f), 1500); // 2 s
    // The constant passes at first, which proves that the later zero mean comes from the filter
    // and not from a silent module.
    EXPECT_GT(out[10], 0.1f);
    EXPECT_LT(std::fabs(testkit::Mean(out.data() + out.size() - 4800, 4800)), 1e-3);
}

TEST_F(PlatePreampTest, DrivenOutputLevelsOutAtTheCurvesLimit)
{
    PlatePreamp plate;
    plate.SetOversamplingEnabled(false);
    plate.SetParameter(PlatePreamp::kAutoComp, 0.0f);
    // 40 dB is a factor of 100, so the sine peaks at 50, far beyond the joints.
    plate.SetParameterPlain(PlatePreamp::kGain, 40.0f);
    plate.Init(48000.0f, kBlock);
    const auto out = Render(plate, preamptest::Sine(200.0, 48000.0, 0.5), 300);
    const double peak = testkit::Peak(out.data() + 9600, 9600);
    EXPECT_GT(peak, 0.3);
    EXPECT_LT(peak, 0.40); // the shoulders' limit 0.3456, plus the tone network's ripple
}

TEST_F(PlatePreampTest, AsymmetryGlidesToAnAsymmetricCurve)
{
    // An asymmetric curve shows as even harmonics (the high-pass removes the DC it also creates).
    PlatePreamp plate;
    plate.SetOversamplingEnabled(false);
    plate.SetParameter(PlatePreamp::kAutoComp, 0.0f);
    plate.Init(48000.0f, kBlock);
    preamptest::Rig rig(kBlock, 3, 2);
    // Compares the energy around 600 Hz with that around 300 Hz over the last 8192 samples. Those
    // belong to the end of a render, after the asymmetry has finished gliding.
    const auto secondHarmonicDb = [](const std::vector<float>& v) {
        const float* x = v.data() + v.size() - 8192;
        return 10.0 * std::log10(testkit::BandEnergy(x, 8192, 48000.0, 550.0, 650.0) /
                                 testkit::BandEnergy(x, 8192, 48000.0, 250.0, 350.0));
    };
    const auto symmetric = rig.Render(plate, preamptest::Sine(300.0, 48000.0, 0.5), 200);
    plate.SetParameterPlain(PlatePreamp::kAsymmetry, 1.0f);
    // The same plate runs on for 38400 samples, 0.8 s, so the glide has time to end before the
    // measured tail.
    const auto asymmetric = rig.Render(plate, preamptest::Sine(300.0, 48000.0, 0.5), 600);
    EXPECT_LT(secondHarmonicDb(symmetric), -50.0);
    EXPECT_GT(secondHarmonicDb(asymmetric), -35.0);
    EXPECT_TRUE(testkit::AllFinite(asymmetric));
}

TEST_F(PlatePreampTest, MeterFollowsTheGainedInputNotTheOutput)
{
    PlatePreamp plate;
    plate.SetOversamplingEnabled(false);
    plate.Init(48000.0f, kBlock);
    Render(plate, preamptest::Sine(400.0, 48000.0, 0.1), 400);
    // 10 ms RMS of a 0.1 sine times the follower's fixed gain of sqrt 2.
    EXPECT_NEAR(plate.GetParameter(PlatePreamp::kMeterValue), 0.1f, 0.01f);
    // 12 dB is a factor of 3.98, so the reading must rise from 0.1 to 0.398. The output, held back
    // by curve and compensation, would not grow like that.
    plate.SetParameterPlain(PlatePreamp::kGain, 12.0f);
    Render(plate, preamptest::Sine(400.0, 48000.0, 0.1), 400);
    EXPECT_NEAR(plate.GetParameter(PlatePreamp::kMeterValue), 0.398f, 0.03f);
    plate.SetParameterPlain(PlatePreamp::kGain, 40.0f);
    Render(plate, preamptest::Sine(400.0, 48000.0, 0.1), 400);
    // 40 dB would read 10; the meter stops at exactly 1.
    EXPECT_EQ(plate.GetParameter(PlatePreamp::kMeterValue), 1.0f);
}

TEST_F(PlatePreampTest, FeedbackSendAndReturnOnlyWithTheSwitch)
{
    PlatePreamp plate;
    plate.SetOversamplingEnabled(false);
    plate.SetParameterPlain(PlatePreamp::kConfGainStagingOut, -6.0f);
    plate.Init(48000.0f, kBlock);
    preamptest::Rig rig(kBlock, 3, 2);
    // If the return were read with the switch off, the NaN would spread to the output; the 5.0 on
    // the send likewise reveals a write.
    rig.Fill(2, std::numeric_limits<float>::quiet_NaN());
    rig.FillOutput(1, 5.0f);
    rig.Render(plate, preamptest::Sine(400.0, 48000.0, 0.3), 4);
    EXPECT_EQ(rig.Out(1)[0], 5.0f);
    EXPECT_TRUE(testkit::AllFinite(rig.Out(0), kBlock));

    plate.SetParameter(PlatePreamp::kConfFeedbackOn, 1.0f);
    plate.SetParameter(PlatePreamp::kAutoComp, 0.0f);
    // The NaN must be gone before the switch makes the module read this input, or it would enter
    // the filters and stay there.
    rig.Fill(2, 0.0f);
    rig.Render(plate, preamptest::Sine(400.0, 48000.0, 0.3), 4);
    const float outputGain = std::pow(10.0f, -6.0f / 20.0f);
    // The send is taken before the output gain, so the two buffers differ by just that factor,
    // about 0.501 for -6 dB.
    for (uint32_t i = 0; i < kBlock; ++i)
        EXPECT_FLOAT_EQ(rig.Out(0)[i], rig.Out(1)[i] * outputGain);
}

TEST_F(PlatePreampTest, ResetRestartsFromTheSameStateAsAFreshModule)
{
    PlatePreamp used;
    used.Init(44100.0f, kBlock);
    Render(used, preamptest::Sine(1000.0, 44100.0, 0.8), 100);
    // The loud run before this leaves filter, meter and gain state behind; after the reset the
    // output must equal a new module's bit for bit.
    used.Reset(true);
    PlatePreamp fresh;
    fresh.Init(44100.0f, kBlock);
    const auto a = Render(used, preamptest::Sine(300.0, 44100.0, 0.4), 20);
    const auto b = Render(fresh, preamptest::Sine(300.0, 44100.0, 0.4), 20);
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << i;
}

// Energy away from the harmonics of a driven high sine: what aliasing folds back.
double AliasedEnergy(bool oversampling)
{
    const double rate = 44100.0;
    // Harmonics below 22050 Hz are 7000, 14000 and 21000. The fifth, 35000, folds to 9100 and the
    // seventh, 49000, to 4900, both well outside the 150 Hz bands around the true harmonics.
    const double f0 = 7000.0;
    PlatePreamp plate;
    plate.SetOversamplingEnabled(oversampling);
    plate.SetParameterPlain(PlatePreamp::kGain, 10.0f);
    plate.Init(static_cast<float>(rate), kBlock);
    preamptest::Rig rig(kBlock, 3, 2);
    const auto out = rig.Render(plate, preamptest::Sine(f0, rate, 0.5), 256);
    const float* x = out.data() + 8192;
    const std::size_t n = 8192;
    double harmonic = 0.0;
    for (double h = f0; h < rate / 2.0; h += f0)
        harmonic += testkit::BandEnergy(x, n, rate, h - 150.0, h + 150.0);
    // Starting at 50 Hz keeps a leftover DC offset from counting as aliasing.
    const double total = testkit::BandEnergy(x, n, rate, 50.0, rate / 2.0);
    return (total - harmonic) / total;
}

TEST_F(PlatePreampTest, OversamplingKeepsAliasesWellBelowTheBaseRateRun)
{
    const double plain = AliasedEnergy(false);
    const double oversampled = AliasedEnergy(true);
    EXPECT_GT(plain, 1e-4); // the curve's upper harmonics fold back at the base rate
    EXPECT_LT(10.0 * std::log10(oversampled / plain), -30.0);
}
} // namespace
