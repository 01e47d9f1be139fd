/*
 * Verifies the tape model from its parts up to the whole module: the saturation curve, the drive
 * compensation, the pair of emphasis filters, and then rendered audio. The part tests fix the
 * numbers that Comp and Saturate return, and the rendering tests use those same functions to
 * predict levels. The signal order that emerges is saturation, then the feedback send, then
 * compensation and output gain. Most modules here are configured before Init, and level
 * measurements skip the first half of the render so that filter start-up does not count.
 */
#include "engine/distortion/TapeDistortion.h"

#include "engine/distortion/tests/PreampTestSupport.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace
{
using dsp::TapeDistortion;

constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 64;

TEST(TapeSaturation, PrintedPointsOddSymmetryAndBound)
{
    EXPECT_NEAR(TapeDistortion::Saturate(0.5f), 0.45330f, 1e-5f);
    EXPECT_NEAR(TapeDistortion::Saturate(3.0f), 0.98786f, 1e-5f);
    EXPECT_NEAR(TapeDistortion::Saturate(10.0f), 0.99785f, 1e-5f);
    EXPECT_NEAR(TapeDistortion::Saturate(1.0f), 0.7615942f, 1e-6f);
    // The next float above 1 and above 2 must give the same value as 1 and 2 themselves to within
    // 1e-6. This catches a step in the curve at those two points, which a test at round inputs
    // would miss.
    EXPECT_NEAR(TapeDistortion::Saturate(std::nextafter(1.0f, 2.0f)), 0.7615942f, 1e-6f);
    EXPECT_NEAR(TapeDistortion::Saturate(2.0f), 0.9640278f, 1e-6f);
    EXPECT_NEAR(TapeDistortion::Saturate(std::nextafter(2.0f, 3.0f)), 0.9640278f, 1e-6f);
    for (float x = 0.0f; x < 50.0f; x += 0.037f)
    {
        // Exact equality: negating the input must flip the sign and change no bit of the size, so
        // the curve adds no DC to a symmetric signal.
        EXPECT_EQ(TapeDistortion::Saturate(-x), -TapeDistortion::Saturate(x));
        EXPECT_LT(TapeDistortion::Saturate(x), 1.0f);
    }
    // For the finite inputs scanned above the result stays strictly below 1; infinity is where it
    // reaches 1 exactly instead of turning into NaN.
    EXPECT_EQ(TapeDistortion::Saturate(HUGE_VALF), 1.0f);
}

TEST(TapeComp, PrintedValues)
{
    // Comp returns a linear factor, not decibels: 31.396 at -30 dB of drive is about +29.9 dB,
    // while 0.1665 at +30 dB is about -15.6 dB. Quiet drive settings are thus made up almost in
    // full, high ones cut by roughly half the drive, since saturation already limits the level.
    EXPECT_NEAR(TapeDistortion::Comp(-30.0f), 31.396f, 2e-3f);
    EXPECT_NEAR(TapeDistortion::Comp(0.0f), 1.0274f, 1e-4f);
    EXPECT_NEAR(TapeDistortion::Comp(10.0f), 0.40034f, 1e-5f);
    EXPECT_NEAR(TapeDistortion::Comp(30.0f), 0.16650f, 1e-5f);
}

// Evaluates the biquad's transfer function at frequency f for sample rate fs. Here z holds the
// one-sample delay, z^-1 in the usual notation, and a0 is taken as 1. At f = fs / 2 the delay is
// -1 and the result becomes (b0 - b1 + b2) / (1 - a1 + a2). The float coefficients are widened
// first so that sums that nearly cancel at low frequencies keep their precision.
std::complex<double> Response(const TapeDistortion::Shelf& s, double f, double fs)
{
    const std::complex<double> z = std::polar(1.0, -2.0 * 3.14159265358979323846 * f / fs);
    return (double(s.b0) + double(s.b1) * z + double(s.b2) * z * z) / (1.0 + double(s.a1) * z + double(s.a2) * z * z);
}

TEST(TapeEmphasis, ShelvesAreTwelveDecibelsAndCancel)
{
    TapeDistortion tape("TapeDistortion");
    tape.Init(kRate, kBlock);
    const auto& pre = tape.GetPreEmphasis();
    const auto& de = tape.GetDeEmphasis();
    EXPECT_NEAR(20.0 * std::log10(std::abs(Response(pre, 20.0, kRate))), 0.0, 0.05);
    EXPECT_NEAR(20.0 * std::log10(std::abs(Response(pre, 23000.0, kRate))), 12.0, 0.3);
    EXPECT_NEAR(20.0 * std::log10(std::abs(Response(de, 23000.0, kRate))), -12.0, 0.3);
    // Multiplying the two responses gives the response of both filters in series. It must stay at
    // 0 dB across the band, so that emphasis changes what the saturator sees but not the tone of
    // quiet signals.
    for (double f = 20.0; f < 23900.0; f *= 1.1)
        EXPECT_NEAR(20.0 * std::log10(std::abs(Response(pre, f, kRate) * Response(de, f, kRate))), 0.0, 1e-3) << f;
}

class TapeDistortionTest : public ::testing::Test
{
protected:
    preamptest::ScopedFlushDenormals mFtz;
};

TEST_F(TapeDistortionTest, SmallSignalsGetTheCompensationAtZeroDrive)
{
    TapeDistortion tape("TapeDistortion");
    tape.SetParameter(TapeDistortion::kStereo, 0.0f);
    tape.Init(kRate, kBlock);
    preamptest::Rig rig(kBlock, 5, 4);
    const auto out = rig.Render(tape, preamptest::Sine(1000.0, kRate, 0.01), 100);
    const double ratio = testkit::Rms(out.data() + 3200, 3200) / (0.01 / std::sqrt(2.0));
    EXPECT_NEAR(ratio, TapeDistortion::Comp(0.0f), 1e-3);
    // The rig is new but the module is the same, so its filters still carry the sine from above;
    // 50 blocks, 3200 samples, let that die away before the last sample is read.
    const auto dc = preamptest::Rig(kBlock, 5, 4).Render(tape, preamptest::Constant(0.01f), 50);
    EXPECT_NEAR(dc.back(), TapeDistortion::Saturate(0.01f) * TapeDistortion::Comp(0.0f), 1e-6f); // no DC blocking
}

TEST_F(TapeDistortionTest, DriveSaturatesAndTheCompensationHoldsTheLevel)
{
    double levels[2];
    double crest[2];
    int k = 0;
    for (const float drive : {0.0f, 30.0f})
    {
        TapeDistortion tape("TapeDistortion");
        tape.SetParameter(TapeDistortion::kStereo, 0.0f);
        tape.SetParameterPlain(TapeDistortion::kDrive, drive);
        tape.Init(kRate, kBlock);
        preamptest::Rig rig(kBlock, 5, 4);
        const auto out = rig.Render(tape, preamptest::Sine(200.0, kRate, 0.5), 200);
        levels[k] = testkit::Rms(out.data() + 6400, 6400);
        // Peak over RMS tells the shape apart from the level: a sine gives 1.414 and a square wave
        // 1. That is why the undriven render must exceed 1.35 and the driven one stay below 1.2.
        crest[k] = testkit::Peak(out.data() + 6400, 6400) / levels[k];
        ++k;
        EXPECT_LT(testkit::Peak(out), 1.5);
    }
    EXPECT_GT(crest[0], 1.35); // nearly a sine
    EXPECT_LT(crest[1], 1.2);  // squared off by the saturation
    // 30 dB more drive, yet the compensation keeps the level within a few decibels.
    EXPECT_NEAR(20.0 * std::log10(levels[1] / levels[0]), 0.0, 8.0);
}

TEST_F(TapeDistortionTest, StereoAtOneHalfAndFeedbackOff)
{
    TapeDistortion tape("TapeDistortion");
    // 0.5 is the lowest value tested as stereo and must already count as on.
    tape.SetParameter(TapeDistortion::kStereo, 0.5f);
    tape.Init(kRate, kBlock);
    preamptest::Rig rig(kBlock, 5, 4);
    // NaN in the feedback inputs would show in the output if they were mixed in; the channel
    // comparison would fail too, as NaN never equals itself.
    rig.Fill(3, std::numeric_limits<float>::quiet_NaN());
    rig.Fill(4, std::numeric_limits<float>::quiet_NaN());
    rig.FillOutput(2, 4.0f);
    rig.FillOutput(3, 4.0f);
    rig.Render(tape, preamptest::Sine(300.0, kRate, 0.5), 4, 0, true);
    EXPECT_EQ(tape.GetChannelCount(), 2u);
    for (uint32_t i = 0; i < kBlock; ++i)
        EXPECT_EQ(rig.Out(0)[i], rig.Out(1)[i]);
    EXPECT_TRUE(testkit::AllFinite(rig.Out(0), kBlock));
    EXPECT_EQ(rig.Out(2)[0], 4.0f);
    EXPECT_EQ(rig.Out(3)[0], 4.0f);
}

TEST_F(TapeDistortionTest, FeedbackSendPrecedesCompensationAndOutputGain)
{
    TapeDistortion tape("TapeDistortion");
    tape.SetParameter(TapeDistortion::kStereo, 0.0f);
    tape.SetParameter(TapeDistortion::kConfFeedbackOn, 1.0f);
    tape.SetParameterPlain(TapeDistortion::kOutputGain, 6.0f);
    tape.Init(kRate, kBlock);
    preamptest::Rig rig(kBlock, 5, 4);
    rig.Render(tape, preamptest::Sine(300.0, kRate, 0.5), 4);
    // The two factors are 1.0274 and 1.9953, about 2.05 together. Output 2 must carry neither of
    // them.
    const float gain = TapeDistortion::Comp(0.0f) * std::pow(10.0f, 6.0f / 20.0f);
    for (uint32_t i = 0; i < kBlock; ++i)
        EXPECT_NEAR(rig.Out(0)[i], rig.Out(2)[i] * gain, 1e-6f);
}

TEST_F(TapeDistortionTest, ResetRestartsLikeAFreshModule)
{
    TapeDistortion used("TapeDistortion");
    used.SetParameterPlain(TapeDistortion::kDrive, 12.0f);
    used.Init(kRate, kBlock);
    preamptest::Rig(kBlock, 5, 4).Render(used, preamptest::Sine(5000.0, kRate, 0.9), 50, 0, true);
    // Reset clears the signal history but must keep the drive of 12 dB, or the result could not
    // match the fresh module set to the same drive.
    used.Reset(true);
    TapeDistortion fresh("TapeDistortion");
    fresh.SetParameterPlain(TapeDistortion::kDrive, 12.0f);
    fresh.Init(kRate, kBlock);
    const auto a = preamptest::Rig(kBlock, 5, 4).Render(used, preamptest::Sine(300.0, kRate, 0.4), 10);
    const auto b = preamptest::Rig(kBlock, 5, 4).Render(fresh, preamptest::Sine(300.0, kRate, 0.4), 10);
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << i;
}
} // namespace
