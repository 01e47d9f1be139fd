/*
 * Feeds the analysis functions generated sines, whose level, frequency and steepness follow from a
 * formula, and checks the measured figures against them.
 */
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
std::vector<float> Sine(double hz, double rate, size_t n, double amp = 1.0)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = float(amp * std::sin(2.0 * std::numbers::pi * hz * double(i) / rate));
    return x;
}
} // namespace

TEST(SignalAnalysisTests, SineLevelsAndFrequency)
{
    const auto x = Sine(440.0, 48000.0, 1 << 15, 0.5);
    EXPECT_NEAR(testkit::Rms(x), 0.5 / std::sqrt(2.0), 1e-3);
    EXPECT_NEAR(testkit::Peak(x), 0.5, 1e-3);
    // One cent at 440 Hz is about 0.25 Hz, so the zero-crossing check below, at 0.05 Hz, is the
    // stricter one.
    EXPECT_NEAR(testkit::CentsBetween(testkit::FundamentalFrequency(x.data(), x.size(), 48000.0), 440.0), 0.0, 1.0);
    EXPECT_NEAR(testkit::ZeroCrossingFrequency(x.data(), x.size(), 48000.0), 440.0, 0.05);
}

TEST(SignalAnalysisTests, BandEnergyFindsTheTone)
{
    const auto x = Sine(1000.0, 48000.0, 1 << 14);
    const double inBand = testkit::BandEnergy(x.data(), x.size(), 48000.0, 900.0, 1100.0);
    const double outBand = testkit::BandEnergy(x.data(), x.size(), 48000.0, 5000.0, 20000.0);
    EXPECT_GT(inBand, 1e6 * outBand);
}

TEST(SignalAnalysisTests, StepDetectsAClick)
{
    auto x = Sine(100.0, 48000.0, 4800, 0.5);
    // The steepest step of this sine is about 0.5 * 2 * pi * 100 / 48000 = 0.0065; the offset
    // added to one sample makes a step of about 0.5.
    EXPECT_LT(testkit::MaxStep(x), 0.01);
    x[2000] += 0.5f;
    EXPECT_GT(testkit::MaxStep(x), 0.4);
}
