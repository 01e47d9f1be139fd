/*
 * Checks the preamp on two levels: first the static functions Shape, TransferTable and CompDb
 * against fixed numbers, then whole modules rendered block by block through a test rig. The static
 * results serve as the reference for the rendered ones, so a failure in the curve tests usually
 * explains failures further down. In the rendering tests a module gets its start-up parameters,
 * then Init, then Render, and the checks look at late samples once the filters have settled. The
 * fixture holds floating-point state for the length of a test.
 */
#include "engine/distortion/SEPreamp.h"

#include "engine/distortion/tests/PreampTestSupport.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
using dsp::SEPreamp;

constexpr uint32_t kBlock = 64;

// Maps a table index to the input it stands for, in steps of 2/999. Index 2 gives 2 / 499.5 -
// 1.004004 = -1 and index 1001 gives +1, so the table runs a little past both ends: index 0 is
// -1.004 and index 1004 is 1.006.
float InputOf(int i)
{
    return static_cast<float>(i) / 499.5f - 1.004004f;
}

TEST(SEPreampCurve, TellingRowsAndClippedEnds)
{
    const struct
    {
        int index;
        float value;
    } rows[] = {{0, -0.323923f},   {100, -0.323758f}, {250, -0.323142f}, {336, -0.319678f}, {352, -0.301604f},
                {400, -0.206844f}, {500, -0.004020f}, {502, -0.000001f}, {550, 0.095968f},  {640, 0.277333f},
                {656, 0.300426f},  {684, 0.306157f},  {800, 0.306051f},  {1004, 0.306038f}};
    const auto& table = SEPreamp::TransferTable();
    for (const auto& row : rows)
    {
        EXPECT_EQ(table[static_cast<std::size_t>(row.index)], row.value) << row.index;
        // Rows 0 and 1004 are compared with the table alone. Their inputs lie outside -1..1, where
        // Shape holds its end value, so Shape need not return the table entry there.
        if (row.index >= 2 && row.index <= 1000)
        {
            EXPECT_NEAR(SEPreamp::Shape(InputOf(row.index)), row.value, 2e-6f) << row.index;
        }
    }
    EXPECT_NEAR(SEPreamp::Shape(1.0f), 0.30604f, 1e-5f);
    EXPECT_EQ(SEPreamp::Shape(3.0f), SEPreamp::Shape(1.0f));
    EXPECT_NEAR(SEPreamp::Shape(-1.0f), -0.32392f, 1e-5f);
    EXPECT_EQ(SEPreamp::Shape(-3.0f), SEPreamp::Shape(-1.0f));
    // NaN must come out as the finite value of the negative end, so the curve lookup never gets an
    // index made from NaN.
    EXPECT_EQ(SEPreamp::Shape(std::numeric_limits<float>::quiet_NaN()), SEPreamp::Shape(-1.0f));
}

TEST(SEPreampCurve, SlopeNearOneThroughTheOriginAndAsymmetricLimits)
{
    EXPECT_NEAR((SEPreamp::Shape(0.1f) - SEPreamp::Shape(-0.1f)) / 0.2f, 1.0f, 0.03f);
    // The two ends are 0.32392 and 0.30604 in size, 0.0179 apart, so the margin of 0.015 still
    // fails if the curve becomes symmetric.
    EXPECT_GT(-SEPreamp::Shape(-1.0f), SEPreamp::Shape(1.0f) + 0.015f);
    for (float x = -1.0f; x < 1.0f; x += 0.01f)
        EXPECT_LE(SEPreamp::Shape(x), SEPreamp::Shape(x + 0.01f) + 1e-3f) << x; // monotone within the table's wiggle
}

TEST(SEPreampComp, PrintedValues)
{
    EXPECT_FLOAT_EQ(SEPreamp::CompDb(0.0f), 0.7632391f);
    EXPECT_NEAR(std::pow(10.0f, SEPreamp::CompDb(0.0f) / 20.0f), 1.0918f, 1e-4f);
    EXPECT_NEAR(SEPreamp::CompDb(60.0f), -6.3769f, 1e-4f);
    EXPECT_NEAR(std::pow(10.0f, SEPreamp::CompDb(60.0f) / 20.0f), 0.4799f, 1e-4f);
}

// The guard is a member and not a local because gtest builds a new fixture for each test, so it is
// in force before the test body starts and until the body has ended.
class SEPreampTest : public ::testing::Test
{
protected:
    preamptest::ScopedFlushDenormals mFtz;
};

TEST_F(SEPreampTest, SmallSignalGainAndDcFollowTheCurveAndCompensation)
{
    for (const bool autoComp : {false, true})
    {
        SEPreamp preamp;
        preamp.SetParameterPlain(SEPreamp::kConfAutoComp, autoComp ? 1.0f : 0.0f);
        preamp.Init(48000.0f, kBlock);
        preamptest::Rig rig(kBlock, 5, 4);
        const auto ac = rig.Render(preamp, preamptest::Sine(500.0, 48000.0, 0.05), 100);
        // 100 blocks of 64 samples make 6400; the first 3200 are dropped as settling time. A sine
        // of peak 0.05 has an RMS of 0.05 / sqrt(2), about 0.0354, and stays on the nearly
        // straight part of the curve, so the ratio is the small-signal gain.
        const double gainDb = 20.0 * std::log10(testkit::Rms(ac.data() + 3200, 3200) / (0.05 / std::sqrt(2.0)));
        EXPECT_NEAR(gainDb, autoComp ? 0.7632391 : 0.0, 0.2) << autoComp;
    }
    SEPreamp preamp;
    preamp.Init(48000.0f, kBlock);
    preamptest::Rig rig(kBlock, 5, 4);
    const auto dc = rig.Render(preamp, preamptest::Constant(0.2f), 20);
    EXPECT_NEAR(dc.back(), SEPreamp::Shape(0.2f), 1e-5f); // the low-pass passes DC at unity
}

TEST_F(SEPreampTest, HighGainClipsAtTheTableEnds)
{
    for (const float level : {0.5f, -0.5f})
    {
        SEPreamp preamp;
        preamp.SetParameterPlain(SEPreamp::kGain, 60.0f);
        preamp.Init(48000.0f, kBlock);
        preamptest::Rig rig(kBlock, 5, 4);
        const auto out = rig.Render(preamp, preamptest::Constant(level), 20);
        // 60 dB multiplies 0.5 by 1000, giving 500, far beyond the end of the curve, so a constant
        // input must settle on the end value of its own sign.
        EXPECT_NEAR(out.back(), level > 0.0f ? 0.30604f : -0.32392f, 1e-5f);
    }
}

TEST_F(SEPreampTest, MonoWritesOnlyChannelZeroAndFeedbackOffTouchesNoFeedbackChannel)
{
    SEPreamp preamp;
    preamp.Init(48000.0f, kBlock);
    preamptest::Rig rig(kBlock, 5, 4);
    rig.Fill(3, std::numeric_limits<float>::quiet_NaN());
    rig.Fill(4, std::numeric_limits<float>::quiet_NaN());
    // The marker 9.0 is far above the curve's limit of about 0.32, so finding it afterwards means
    // the output was not written.
    for (uint32_t o = 1; o < 4; ++o)
        rig.FillOutput(o, 9.0f);
    rig.Render(preamp, preamptest::Sine(300.0, 48000.0, 0.5), 4, 0, true);
    EXPECT_EQ(preamp.GetChannelCount(), 1u);
    for (uint32_t o = 1; o < 4; ++o)
        EXPECT_EQ(rig.Out(o)[0], 9.0f) << o;
    EXPECT_TRUE(testkit::AllFinite(rig.Out(0), kBlock));

    // Stereo is switched on after Init, without a Reset, and must take effect in the next render.
    // Output 2 must still hold its marker, because feedback stays off.
    preamp.SetParameter(SEPreamp::kStereo, 1.0f);
    rig.Render(preamp, preamptest::Sine(300.0, 48000.0, 0.5), 4, 0, true);
    EXPECT_EQ(preamp.GetChannelCount(), 2u);
    for (uint32_t i = 0; i < kBlock; ++i)
        EXPECT_FLOAT_EQ(rig.Out(1)[i], rig.Out(0)[i]);
    EXPECT_EQ(rig.Out(2)[0], 9.0f);
}

TEST_F(SEPreampTest, FeedbackSendIsTheOutputBeforeTheOutputGain)
{
    SEPreamp preamp;
    preamp.SetParameter(SEPreamp::kConfFeedbackOn, 1.0f);
    preamp.SetParameterPlain(SEPreamp::kConfGainStagingOut, 6.0f);
    preamp.Init(48000.0f, kBlock);
    preamptest::Rig rig(kBlock, 5, 4);
    rig.Render(preamp, preamptest::Sine(300.0, 48000.0, 0.5), 4);
    // 6 dB is a factor of 1.9953, so a feedback sample of 0.1 on output 2 goes with 0.19953 on
    // output 0.
    const float outputGain = std::pow(10.0f, 6.0f / 20.0f);
    for (uint32_t i = 0; i < kBlock; ++i)
        EXPECT_FLOAT_EQ(rig.Out(0)[i], rig.Out(2)[i] * outputGain);
}

TEST_F(SEPreampTest, ResetRestartsLikeAFreshModule)
{
    SEPreamp used;
    used.Init(48000.0f, kBlock);
    preamptest::Rig rigA(kBlock, 5, 4);
    rigA.Render(used, preamptest::Sine(1000.0, 48000.0, 0.9), 50);
    used.Reset(true);
    SEPreamp fresh;
    fresh.Init(48000.0f, kBlock);
    preamptest::Rig rigB(kBlock, 5, 4);
    // The reset module gets an unused rig, so a difference can come from state left in the module
    // but not from old buffer contents. The comparison is exact, and ASSERT stops at the first
    // differing sample.
    preamptest::Rig rigC(kBlock, 5, 4);
    const auto a = rigC.Render(used, preamptest::Sine(300.0, 48000.0, 0.4), 10);
    const auto b = rigB.Render(fresh, preamptest::Sine(300.0, 48000.0, 0.4), 10);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << i;
}
} // namespace
