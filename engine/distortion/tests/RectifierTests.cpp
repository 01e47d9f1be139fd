/*
 * Checks the rectifier's static shape and its level compensation as plain functions, then the
 * whole module through a Rig. The shape tests fix what slope, level and knee do to a single
 * sample. The module tests build on that: they render sines and judge the spectrum, the level or
 * the exact samples, often against a second module set up in another way. Such pairs use separate
 * rigs, because a rig keeps its own position in the signal and both renders must begin at sample
 * 0.
 */
#include "engine/distortion/Rectifier.h"

#include "engine/distortion/tests/PreampTestSupport.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
using dsp::Rectifier;

constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 64;

TEST(RectifierShape, SlopeMorphsFromUntouchedThroughClampToMirror)
{
    for (float x = -1.0f; x <= 1.0f; x += 0.05f)
    {
        // The center is passed negated, as the level at which the lower part begins to bend.
        for (const float center : {0.0f, 0.3f, 0.75f})
            for (const float knee : {0.0f, 0.05f, 0.1f})
                EXPECT_FLOAT_EQ(Rectifier::Shape(x, -center, 0.0f, knee), x);
        EXPECT_FLOAT_EQ(Rectifier::Shape(x, 0.0f, 1.0f, 0.0f), std::fabs(x));
        EXPECT_FLOAT_EQ(Rectifier::Shape(x, -0.3f, 0.5f, 0.0f), std::max(x, -0.3f));
        // Below 1e-6 the knee is a hard corner.
        EXPECT_NEAR(Rectifier::Shape(x, -0.3f, 0.5f, 5e-7f), std::max(x, -0.3f), 1e-6f);
    }
}

TEST(RectifierShape, RoundedCornerJoinsBothLinesInValueAndSlope)
{
    const float level = -0.2f;
    const float knee = 0.08f;
    for (const float s : {0.25f, 0.5f, 1.0f})
    {
        const float h = 1e-4f;
        // The corner spans the level plus and minus the knee, here -0.12 to -0.28. Above it the
        // signal is untouched; at the bottom with s = 1 the result is -0.28 + 0.16 = -0.12, the
        // mirrored value.
        const float top = level + knee;
        const float bottom = level - knee;
        EXPECT_NEAR(Rectifier::Shape(top, level, s, knee), top, 1e-6f);
        EXPECT_NEAR(Rectifier::Shape(bottom, level, s, knee), bottom + 2.0f * s * knee, 1e-6f);
        EXPECT_NEAR((Rectifier::Shape(top, level, s, knee) - Rectifier::Shape(top - h, level, s, knee)) / h, 1.0f,
                    2e-2f);
        // The difference is taken just inside the corner and must already match the line outside
        // it: a slope of 0.5, 0 or -1 for the three values of s.
        EXPECT_NEAR((Rectifier::Shape(bottom + h, level, s, knee) - Rectifier::Shape(bottom, level, s, knee)) / h,
                    1.0f - 2.0f * s, 2e-2f);
    }
}

// The arguments are center and slope. With a slope of 0 nothing is rectified, so the factor is
// exactly 1; full slope at center 0 gives about 6 dB, and a center of 0.75 leaves almost nothing
// to make up.
TEST(RectifierComp, PrintedValues)
{
    EXPECT_FLOAT_EQ(Rectifier::Comp(0.3f, 0.0f), 1.0f);
    EXPECT_NEAR(Rectifier::Comp(0.0f, 1.0f), 1.9953f, 2e-3f);
    EXPECT_NEAR(Rectifier::Comp(0.0f, 0.5f), 1.6219f, 2e-3f);
    EXPECT_NEAR(Rectifier::Comp(0.75f, 1.0f), 1.0082f, 1e-3f);
}

class RectifierTest : public ::testing::Test
{
protected:
    static void Configure(Rectifier& rectifier, float slope, float center, bool autoComp)
    {
        rectifier.SetParameterPlain(Rectifier::kSlope, slope);
        rectifier.SetParameterPlain(Rectifier::kCenter, center);
        rectifier.SetParameter(Rectifier::kAutoComp, autoComp ? 1.0f : 0.0f);
        rectifier.SetParameter(Rectifier::kStereo, 0.0f);
    }

    // As a fixture member it lives for the whole test body, so the tests need not set the mode
    // themselves.
    preamptest::ScopedFlushDenormals mFtz;
};

TEST_F(RectifierTest, FullWaveRectificationDoublesTheFrequencyAndTheHighPassRemovesItsDc)
{
    Rectifier rectifier("Rectifier");
    rectifier.SetParameterPlain(Rectifier::kSlope, 1.0f);
    rectifier.SetParameter(Rectifier::kAutoComp, 0.0f);
    rectifier.Init(kRate, kBlock);
    preamptest::Rig rig(kBlock, 8, 4);
    const auto out = rig.Render(rectifier, preamptest::Sine(200.0, kRate, 0.5), 1500);
    // The last 16384 of 96000 samples, about 0.34 s, taken after the high-pass has had more than
    // 1.6 s to settle.
    const float* tail = out.data() + out.size() - 16384;
    const double fundamental = testkit::BandEnergy(tail, 16384, kRate, 150.0, 250.0);
    const double doubled = testkit::BandEnergy(tail, 16384, kRate, 350.0, 450.0);
    EXPECT_LT(10.0 * std::log10(fundamental / doubled), -40.0);
    // A rectified sine of amplitude 0.5 has a mean of 2 * 0.5 / pi = 0.318, which the high-pass
    // must bring below 0.002.
    EXPECT_LT(std::fabs(testkit::Mean(tail, 16384)), 2e-3);
}

TEST_F(RectifierTest, SlopeZeroPassesTheSignalThroughGainAndHighPass)
{
    Rectifier rectifier("Rectifier");
    rectifier.SetParameterPlain(Rectifier::kGain, 6.0f);
    rectifier.SetParameterPlain(Rectifier::kCenter, 0.4f);
    // Cancels the 6 dB of input gain, so the level must come out as it went in. The center is set
    // as well, to show that it has no effect while the slope is at 0.
    rectifier.SetParameterPlain(Rectifier::kConfGainStagingOut, -6.0f);
    rectifier.Init(kRate, kBlock);
    preamptest::Rig rig(kBlock, 8, 4);
    const auto out = rig.Render(rectifier, preamptest::Sine(1000.0, kRate, 0.3), 200);
    EXPECT_NEAR(testkit::Rms(out.data() + 6400, 6400), 0.3 / std::sqrt(2.0), 2e-3);
}

// The first module leaves the compensation at its default, and the second turns it off. The ratio
// of their settled levels must then be the factor Comp gives for the same center and slope.
TEST_F(RectifierTest, CompensationFollowsTheSmoothedControls)
{
    Rectifier rectifier("Rectifier");
    rectifier.SetParameterPlain(Rectifier::kSlope, 1.0f);
    rectifier.Init(kRate, kBlock);
    preamptest::Rig rig(kBlock, 8, 4);
    const auto withComp = rig.Render(rectifier, preamptest::Sine(200.0, kRate, 0.2), 400);
    Rectifier plain("Rectifier");
    plain.SetParameterPlain(Rectifier::kSlope, 1.0f);
    plain.SetParameter(Rectifier::kAutoComp, 0.0f);
    plain.Init(kRate, kBlock);
    preamptest::Rig rig2(kBlock, 8, 4);
    const auto without = rig2.Render(plain, preamptest::Sine(200.0, kRate, 0.2), 400);
    const double ratio = testkit::Rms(withComp.data() + 19200, 6400) / testkit::Rms(without.data() + 19200, 6400);
    EXPECT_NEAR(ratio, Rectifier::Comp(0.0f, 1.0f), 1e-3);
}

TEST_F(RectifierTest, FeedbackOffReadsNoReturnsAndWritesNoSends)
{
    Rectifier rectifier("Rectifier");
    rectifier.SetParameterPlain(Rectifier::kSlope, 0.7f);
    rectifier.Init(kRate, kBlock);
    preamptest::Rig rig(kBlock, 8, 4);
    // NaN spreads through any arithmetic, even a multiplication by zero, so a return that is read
    // and mixed in would show in the outputs. The 4.0 in outputs 2 and 3 would be overwritten by a
    // send.
    rig.Fill(6, std::numeric_limits<float>::quiet_NaN());
    rig.Fill(7, std::numeric_limits<float>::quiet_NaN());
    rig.FillOutput(2, 4.0f);
    rig.FillOutput(3, 4.0f);
    rig.Render(rectifier, preamptest::Sine(300.0, kRate, 0.5), 4, 0, true);
    EXPECT_TRUE(testkit::AllFinite(rig.Out(0), kBlock));
    EXPECT_TRUE(testkit::AllFinite(rig.Out(1), kBlock));
    EXPECT_EQ(rig.Out(2)[0], 4.0f);
    EXPECT_EQ(rig.Out(3)[0], 4.0f);
}

TEST_F(RectifierTest, ModulationMovesTheControlsOncePerBlock)
{
    Rectifier modulated("Rectifier");
    modulated.SetParameter(Rectifier::kAutoComp, 0.0f);
    modulated.SetParameter(Rectifier::kStereo, 0.0f);
    modulated.Init(kRate, kBlock);
    preamptest::Rig rig(kBlock, 8, 4);
    rig.Modulate(4, 1.0f); // slope pushed to 1
    const auto a = rig.Render(modulated, preamptest::Sine(200.0, kRate, 0.5), 200);

    Rectifier direct("Rectifier");
    direct.SetParameter(Rectifier::kAutoComp, 0.0f);
    direct.SetParameter(Rectifier::kStereo, 0.0f);
    direct.SetParameterPlain(Rectifier::kSlope, 1.0f);
    direct.Init(kRate, kBlock);
    preamptest::Rig rig2(kBlock, 8, 4);
    const auto b = rig2.Render(direct, preamptest::Sine(200.0, kRate, 0.5), 200);
    // Compares from the first sample on, so modulation must be in force in the first block, with
    // no ramp up from the unmodulated slope.
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << i;
}

TEST_F(RectifierTest, ResetRestartsLikeAFreshModule)
{
    Rectifier used("Rectifier");
    Configure(used, 0.6f, 0.2f, true);
    used.Init(kRate, kBlock);
    preamptest::Rig rigA(kBlock, 8, 4);
    rigA.Render(used, preamptest::Sine(700.0, kRate, 0.9), 80);
    used.Reset(true);
    Rectifier fresh("Rectifier");
    Configure(fresh, 0.6f, 0.2f, true);
    fresh.Init(kRate, kBlock);
    preamptest::Rig rigB(kBlock, 8, 4);
    // The used module needs a new rig too: rigA stands at sample 5120 after 80 blocks, so its next
    // sine would start at another phase than the one in rigB.
    preamptest::Rig rigC(kBlock, 8, 4);
    const auto a = rigC.Render(used, preamptest::Sine(300.0, kRate, 0.4), 10);
    const auto b = rigB.Render(fresh, preamptest::Sine(300.0, kRate, 0.4), 10);
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << i;
}
} // namespace
