/*
 * Covers the waveshaper's saturator and compensation formulas, then a configured module run in a
 * two-channel rig. The saturator takes the current and the previous value and returns the mean of
 * the curve between them, which is what keeps aliases low. The last test measures that benefit
 * against a plain sample-by-sample version of the same cubic. Modules go through Configure and
 * Init before blocks are run, and the tests on constant levels run many blocks so that the output
 * or the detector can settle.
 */
#include "engine/distortion/Waveshaper.h"
#include "engine/distortion/tests/DriveModelTestKit.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using dsp::Waveshaper;
using drivetest::Rig;

constexpr float kRate = 44100.0f;
constexpr uint32_t kBlock = 64;

// As the distortion effect sets it up: drive 0..48 dB, output -24..3 dB, stereo, fully wet.
void Configure(Waveshaper& w, float driveDb, float wet = 1.0f, bool autoComp = false)
{
    // Both ranges are set before the plain values, since those are given in decibels of these
    // ranges. An output gain of 0 dB is not the top of its range, which ends at 3 dB.
    w.Parameter(Waveshaper::kDrive).SetMapping(MappingTools::kMappingLinear, 0.0f, 48.0f, 1.0f, 0.5f, false);
    w.Parameter(Waveshaper::kOutGain).SetMapping(MappingTools::kMappingLinear, -24.0f, 3.0f, 1.0f, 0.5f, false);
    w.SetParameterPlain(Waveshaper::kDrive, driveDb);
    w.SetParameterPlain(Waveshaper::kOutGain, 0.0f);
    w.SetParameter(Waveshaper::kStereo, 1.0f);
    w.SetParameter(Waveshaper::kWet, wet);
    w.SetParameter(Waveshaper::kAutoComp, autoComp ? 1.0f : 0.0f);
}

TEST(Waveshaper, SaturatorCurveAndItsMidpoint)
{
    // Inside -1..1 the saturator is 1.5 v - 0.5 v^3, outside it is the sign.
    for (float v : {-0.9f, -0.3f, 0.2f, 0.6f})
        EXPECT_NEAR(Waveshaper::Saturate(v, v), 1.5f * v - 0.5f * v * v * v, 1e-6f) << v;
    // The two values lie too close together for a quotient of integrals to be precise in float,
    // yet the result must be exactly 1.
    EXPECT_EQ(Waveshaper::Saturate(3.0f, 3.00005f), 1.0f);
    EXPECT_EQ(Waveshaper::Saturate(-3.0f, -3.0f), -1.0f);
    EXPECT_EQ(Waveshaper::Saturate(0.0f, 0.0f), 0.0f);
    // A jump below the threshold uses the midpoint cubic; a larger one the difference quotient.
    EXPECT_NEAR(Waveshaper::Saturate(0.50005f, 0.5f), 1.5f * 0.500025f - 0.5f * std::pow(0.500025f, 3.0f), 1e-6f);
    // The integral inside -1..1 is 0.75 v^2 - 0.125 v^4, giving 0.2538 at 0.6 and 0.1168 at 0.4.
    // Their difference over 0.2 is 0.685, close to but not the same as the cubic at the midpoint,
    // 0.6875.
    const float quotient = Waveshaper::Saturate(0.6f, 0.4f);
    EXPECT_NEAR(quotient, (Waveshaper::SaturatorIntegral(0.6f) - Waveshaper::SaturatorIntegral(0.4f)) / 0.2f, 1e-6f);
    // A mean of values within -1..1 cannot leave that range; the 1e-6 allows for rounding in the
    // quotient.
    for (float x = -4.0f; x <= 4.0f; x += 0.37f)
        EXPECT_LE(std::fabs(Waveshaper::Saturate(x, x - 0.9f)), 1.0f + 1e-6f);
}

TEST(Waveshaper, CompensationCurve)
{
    // The curve flattens out: the first 24 dB of drive add about 9.4 dB of reduction, the next 24
    // dB less than 1 dB, because the saturated level hardly grows any more.
    EXPECT_NEAR(Waveshaper::CompensationDb(0.0f), -2.939394f, 1e-6f);
    EXPECT_NEAR(Waveshaper::CompensationDb(24.0f), -12.36f, 0.01f);
    EXPECT_NEAR(Waveshaper::CompensationDb(48.0f), -13.25f, 0.01f);
}

TEST(Waveshaper, SmallSignalGainAndSilence)
{
    Waveshaper w;
    Configure(w, 6.0f, 1.0f, true);
    w.Init(kRate, kBlock);
    Rig rig(4, 2, kBlock);
    for (int b = 0; b < 8; ++b)
        dsp::RunModule(w, rig.Context());
    // Silence must give exactly zero even with drive and compensation on.
    EXPECT_EQ(testkit::Peak(rig.Out(0), kBlock), 0.0);
    EXPECT_EQ(w.GetParameter(Waveshaper::kOverload), 0.0f);

    // A small DC level: 1.5 x drive x input, times the compensation at 6 dB.
    rig.Fill(rig.In(0), 0.001f);
    // Opposite signs in the two channels would reveal a swap or a mix between them.
    rig.Fill(rig.In(1), -0.001f);
    for (int b = 0; b < 40; ++b)
        dsp::RunModule(w, rig.Context());
    // The factor 1.5 is the slope of the cubic at zero. With 6 dB of drive it makes 2.993 before
    // the compensation is applied.
    const double gain = std::pow(10.0, 6.0 / 20.0) * 1.5 * std::pow(10.0, Waveshaper::CompensationDb(6.0f) / 20.0);
    EXPECT_NEAR(rig.Out(0)[kBlock - 1], 0.001 * gain, 1e-6);
    EXPECT_NEAR(rig.Out(1)[kBlock - 1], -0.001 * gain, 1e-6);
}

TEST(Waveshaper, DryMixPassesTheInput)
{
    Waveshaper w;
    Configure(w, 48.0f, 0.0f);
    w.Init(kRate, kBlock);
    Rig rig(4, 2, kBlock);
    // The output overwrites the input buffer, so the comparison below reads from the separate
    // vector.
    rig.ShareInputWithOutput(0);
    const std::vector<float> input = drivetest::Sine(300.0, kRate, 4 * kBlock, 0.9);
    for (size_t start = 0; start < input.size(); start += kBlock)
    {
        std::copy(input.begin() + start, input.begin() + start + kBlock, rig.In(0));
        dsp::RunModule(w, rig.Context());
        for (uint32_t i = 0; i < kBlock; ++i)
            EXPECT_EQ(rig.Out(0)[i], input[start + i]);
    }
}

TEST(Waveshaper, OverloadFollowsTheDetector)
{
    Waveshaper w;
    Configure(w, 0.0f);
    w.Init(kRate, kBlock);
    Rig rig(4, 2, kBlock);
    rig.Fill(rig.In(0), 0.2f);
    rig.Fill(rig.In(1), 0.2f);
    for (int b = 0; b < 200; ++b)
        dsp::RunModule(w, rig.Context());
    EXPECT_EQ(w.GetParameter(Waveshaper::kOverload), 0.0f);

    rig.Fill(rig.In(0), 0.5f);
    rig.Fill(rig.In(1), 0.5f);
    // One block lasts about 1.45 ms, far less than the detector needs, so the flag must still be
    // off. The 200 blocks that follow last about 290 ms. With 0 dB of drive, 0.2 must not trip the
    // flag and 0.5 must.
    dsp::RunModule(w, rig.Context());
    EXPECT_EQ(w.GetParameter(Waveshaper::kOverload), 0.0f); // the detector takes about 20 ms
    for (int b = 0; b < 200; ++b)
        dsp::RunModule(w, rig.Context());
    EXPECT_EQ(w.GetParameter(Waveshaper::kOverload), 1.0f);
}

TEST(Waveshaper, AliasesStayFarBelowANaiveShaper)
{
    Waveshaper w;
    Configure(w, 18.0f);
    w.Init(kRate, kBlock);
    Rig rig(4, 2, kBlock);
    constexpr size_t kFft = 8192;
    constexpr size_t kBin = 929; // about 5 kHz, on a bin
    const std::vector<float> input = drivetest::Sine(kBin * kRate / kFft, kRate, 2 * kFft, 0.5);
    const std::vector<float> output = drivetest::Render(w, rig, input);

    const float drive = std::pow(10.0f, 18.0f / 20.0f);
    std::vector<float> naive(input.size());
    for (size_t i = 0; i < input.size(); ++i)
    {
        // The clamp comes first because the cubic turns back outside -1..1. The peak of 7.943 *
        // 0.5 = 3.97 would otherwise come out near -25 instead of 1.
        const float v = std::clamp(drive * input[i], -1.0f, 1.0f);
        naive[i] = 1.5f * v - 0.5f * v * v * v;
    }
    // Dividing by the harmonic power makes the result independent of the output level, so the two
    // shapers can be compared even if their gains differ. The first 8192 samples are left out to
    // skip the start-up.
    auto ratio = [&](const std::vector<float>& x) {
        const std::vector<double> spectrum = testkit::MagnitudeSpectrum(x.data() + kFft, kFft);
        return drivetest::NonHarmonicPower(spectrum, kBin) / drivetest::HarmonicPower(spectrum, kBin);
    };
    // -12 dB means that the module may keep at most about a sixteenth of the naive shaper's
    // relative alias power.
    EXPECT_LT(10.0 * std::log10(ratio(output) / ratio(naive)), -12.0);
}
} // namespace
