/*
 * Verifies the filter coefficient tables of the oversampler, a main set and a preamp set, each
 * keyed by the oversampling factor. Selected entries are compared exactly with literal values, and
 * the size, keys and gain at DC are checked for all sets. Helpers evaluate a cascade of
 * second-order sections at a given frequency, which lets the response tests judge pass band,
 * half-rate attenuation and stop band. Frequencies are given as fractions of the base rate and
 * converted to angles at the high rate.
 */
#include "engine/core/OversamplerCoefficients.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace
{
using dsp::OversamplerCoefficients;

// Magnitude in dB of the cascade (gain included) at the normalised angular frequency w (rad/sample).
double ResponseDb(const OversamplerCoefficients& set, double w)
{
    // Evaluates the transfer function on the unit circle, where z^-1 equals e^(-jw).
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    std::complex<double> h = set.mGain;
    for (uint32_t k = 0; k < set.mSectionCount; ++k)
    {
        // Each section stores one numerator value, as the outer two are fixed at 1, and two
        // denominator values stored as an a1, a2 pair at 2k and 2k + 1.
        const double b1 = set.mNumerators[k];
        const double a1 = set.mDenominators[2 * k];
        const double a2 = set.mDenominators[2 * k + 1];
        h *= (1.0 + b1 * z1 + z2) / (1.0 + a1 * z1 + a2 * z2);
    }
    // An exact zero of the response gives minus infinity, which the upper-limit checks and
    // std::max handle without special care.
    return 20.0 * std::log10(std::abs(h));
}

// Angle at the high rate of a frequency given as a fraction of the base rate.
double AngleAt(double fractionOfBaseRate, uint32_t factor)
{
    // Half the base rate at factor 2 gives 2 * pi * 0.5 / 2 = pi / 2, a quarter of the high rate.
    return 2.0 * std::numbers::pi * fractionOfBaseRate / factor;
}

// One expected section of a set: the factor selects the set, section the position in its cascade.
struct Row
{
    uint32_t factor;
    uint32_t section;
    float b1, a1, a2;
};

TEST(OversamplerFilterSetsTest, HoldTheTabledValues)
{
    struct Head
    {
        uint32_t factor;
        float gain;
        uint32_t latency;
        uint32_t sections;
    };
    const Head heads[] = {{2, 0.0030733873f, 4, 8}, {4, 0.000114154296f, 5, 8}, {6, 3.9815746E-5f, 5, 8},
                          {8, 2.3654547E-5f, 5, 8}, {16, 1.11843365E-5f, 5, 8}, {32, 8.651072E-6f, 5, 8}};
    // Together with the six lookups below this rules out additional entries, and at() throws if
    // one of the factors is absent.
    ASSERT_EQ(dsp::OversamplerFilterSets.size(), 6u);
    for (const Head& head : heads)
    {
        SCOPED_TRACE(head.factor);
        const OversamplerCoefficients& set = dsp::OversamplerFilterSets.at(head.factor);
        EXPECT_EQ(set.mGain, head.gain);
        EXPECT_EQ(set.mLatency, head.latency);
        EXPECT_EQ(set.mSectionCount, head.sections);
    }

    // A sample of sections from each factor. A wrong value elsewhere has to show up in the DC gain
    // or the response tests.
    const Row rows[] = {
        {2, 0, 1.973124f, 0.34268466f, 0.034826297f},   {2, 5, 0.58459824f, -0.032006964f, 0.509602f},
        {2, 7, 0.35665116f, -0.16560659f, 0.8815815f},  {4, 0, 1.8307447f, -0.5803948f, 0.089085124f},
        {4, 2, -0.02170803f, -0.7730327f, 0.24733238f}, {4, 7, -1.2798926f, -1.4854703f, 0.92285824f},
        {6, 1, 0.061685912f, -1.0284381f, 0.29230788f}, {6, 7, -1.6680487f, -1.7507203f, 0.9462785f},
        {8, 0, 1.3459474f, -1.172941f, 0.34645474f},    {8, 4, -1.6960012f, -1.5786167f, 0.70251566f},
        {16, 0, 0.22098373f, -1.544563f, 0.5973703f},   {16, 7, -1.9521376f, -1.9512854f, 0.9791072f},
        {32, 0, -1.0528512f, -1.7594951f, 0.774255f},   {32, 3, -1.9705927f, -1.8698899f, 0.87999153f},
        {32, 7, -1.9879977f, -1.9824874f, 0.9894746f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.factor << "/" << row.section);
        const OversamplerCoefficients& set = dsp::OversamplerFilterSets.at(row.factor);
        EXPECT_EQ(set.mNumerators[row.section], row.b1);
        EXPECT_EQ(set.mDenominators[2 * row.section], row.a1);
        EXPECT_EQ(set.mDenominators[2 * row.section + 1], row.a2);
    }
}

TEST(OversamplerFilterSetsTest, PreampSetsHoldTheTabledValues)
{
    struct Head
    {
        uint32_t factor;
        float gain;
        uint32_t latency;
        uint32_t sections;
    };
    const Head heads[] = {
        {2, 0.043332368f, 2, 2}, {4, 3.5036232E-6f, 5, 4}, {6, 1.4537447E-7f, 5, 4}, {8, 1.5117791E-8f, 5, 4}};
    ASSERT_EQ(dsp::PreampOversamplerFilterSets.size(), 4u);
    for (const Head& head : heads)
    {
        SCOPED_TRACE(head.factor);
        const OversamplerCoefficients& set = dsp::PreampOversamplerFilterSets.at(head.factor);
        EXPECT_EQ(set.mGain, head.gain);
        EXPECT_EQ(set.mLatency, head.latency);
        EXPECT_EQ(set.mSectionCount, head.sections);
        // With b1 = 2 a numerator becomes (1 + z^-1)^2, which puts both zeros at half the high
        // rate.
        for (float b1 : set.mNumerators)
            EXPECT_EQ(b1, 2.0f);
    }
    // The third value just fills Row's b1. It is not compared in the loop below, since the check
    // above already covers all numerators.
    const Row rows[] = {
        {2, 0, 2, -0.2672205f, 0.75615555f}, {2, 1, 2, -0.88430554f, 0.34995234f}, {4, 0, 2, -1.4821823f, 0.9552273f},
        {4, 3, 2, -1.7362725f, 0.7703785f},  {6, 2, 2, -1.7946229f, 0.8677471f},   {8, 0, 2, -1.8525579f, 0.97587496f},
        {8, 3, 2, -1.8725399f, 0.88108504f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.factor << "/" << row.section);
        const OversamplerCoefficients& set = dsp::PreampOversamplerFilterSets.at(row.factor);
        EXPECT_EQ(set.mDenominators[2 * row.section], row.a1);
        EXPECT_EQ(set.mDenominators[2 * row.section + 1], row.a2);
    }
}

TEST(OversamplerFilterSetsTest, EverySetHasUnityGainAtDcAndConsistentArrays)
{
    for (const auto* table : {&dsp::OversamplerFilterSets, &dsp::PreampOversamplerFilterSets})
    {
        for (const auto& [factor, set] : *table)
        {
            SCOPED_TRACE(factor);
            // The sizes are asserted first because the loop below indexes both arrays by the
            // section count.
            ASSERT_EQ(set.mNumerators.size(), set.mSectionCount);
            ASSERT_EQ(set.mDenominators.size(), 2u * set.mSectionCount);
            // At DC z^-1 is 1, so a section contributes (2 + b1) / (1 + a1 + a2). For the preamp
            // set at factor 2 this is 0.0433324 * 4 / 1.488935 * 4 / 0.465647, which is 1 within
            // the tolerance.
            double product = set.mGain;
            for (uint32_t k = 0; k < set.mSectionCount; ++k)
                product *= (2.0 + set.mNumerators[k]) / (1.0 + set.mDenominators[2 * k] + set.mDenominators[2 * k + 1]);
            EXPECT_NEAR(product, 1.0, 1e-5);
        }
    }
}

TEST(OversamplerFilterSetsTest, KeysAreExactlyTheListedFactors)
{
    // Runs past the largest factor, 32, and includes 0, 1 and odd values, so an extra key in this
    // range is found too. count() is used because at() would throw for absent keys.
    for (uint32_t factor = 0; factor <= 40; ++factor)
    {
        const bool listed = factor == 2 || factor == 4 || factor == 6 || factor == 8 || factor == 16 || factor == 32;
        EXPECT_EQ(dsp::OversamplerFilterSets.count(factor) == 1, listed) << factor;
        const bool preamp = factor == 2 || factor == 4 || factor == 6 || factor == 8;
        EXPECT_EQ(dsp::PreampOversamplerFilterSets.count(factor) == 1, preamp) << factor;
    }
    // 16 exists in the main table but not here, so a caller must not assume that both tables
    // accept the same factors.
    EXPECT_THROW(dsp::PreampOversamplerFilterSets.at(16), std::out_of_range);
}

TEST(OversamplerFilterSetsTest, EmptySetIsSilent)
{
    // A gain of 0 silences the output whatever the section does. It still has one section with
    // matching array sizes, so code that walks the sections needs no special case.
    const OversamplerCoefficients& set = dsp::EmptyOversamplerFilterSet;
    EXPECT_EQ(set.mGain, 0.0f);
    EXPECT_EQ(set.mLatency, 0u);
    EXPECT_EQ(set.mSectionCount, 1u);
    EXPECT_EQ(set.mNumerators, std::vector<float> {0.0f});
    EXPECT_EQ(set.mDenominators, (std::vector<float> {0.0f, 0.0f}));
}

TEST(OversamplerFilterSetsTest, MainSetsMeetTheirResponse)
{
    struct Case
    {
        uint32_t factor;
        double atHalfRateDb;
        double tolerance;
    };
    // Level at half the base rate, where content starts to fold back when the rate is reduced. It
    // is close to -40 dB for the larger factors but clearly higher for factor 2, which gets its
    // own tight tolerance.
    const Case cases[] = {{2, -21.3, 0.05}, {4, -37.0, 0.5},  {6, -39.0, 0.5},
                          {8, -40.0, 0.5},  {16, -41.0, 0.5}, {32, -41.0, 0.5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.factor);
        const OversamplerCoefficients& set = dsp::OversamplerFilterSets.at(c.factor);
        EXPECT_NEAR(ResponseDb(set, AngleAt(0.5, c.factor)), c.atHalfRateDb, c.tolerance);
        EXPECT_NEAR(ResponseDb(set, 0.0), 0.0, 1e-4);

        // Monotonic pass band (to within the float rounding of the coefficients) down to -3 dB somewhere between 0.42 and 0.48 of the base rate.
        EXPECT_GT(ResponseDb(set, AngleAt(0.42, c.factor)), -3.0);
        EXPECT_LT(ResponseDb(set, AngleAt(0.48, c.factor)), -3.0);
        // Each level may exceed the one before by 1e-4 dB at most, so ripple is caught even where
        // the level stays above -3 dB.
        double previous = ResponseDb(set, 0.0);
        for (double f = 0.01; f <= 0.42; f += 0.01)
        {
            const double db = ResponseDb(set, AngleAt(f, c.factor));
            EXPECT_LE(db, previous + 1e-4) << f;
            previous = db;
        }

        // Stop band from 5/9 of the base rate up to half the high rate.
        double worst = -1000.0;
        const int points = 20000;
        for (int i = 0; i <= points; ++i)
        {
            // Spreads 20001 points evenly over the band. At factor 2 it runs from 0.556 to 1.0
            // times the base rate, where the angle reaches pi. The dense grid is needed to hit the
            // peaks between the notches.
            const double f = 5.0 / 9.0 + (c.factor / 2.0 - 5.0 / 9.0) * i / points;
            worst = std::max(worst, ResponseDb(set, AngleAt(f, c.factor)));
        }
        EXPECT_LE(worst, -99.9);
    }
}

TEST(OversamplerFilterSetsTest, PreampSetsMeetTheirResponse)
{
    struct Case
    {
        uint32_t factor;
        double lo, hi; // response at half the base rate
    };
    // Factor 2 has two sections where the others have four, and it attenuates far less at half the
    // base rate.
    const Case cases[] = {{2, -7.3, -7.1}, {4, -20.5, -18.5}, {6, -20.5, -18.5}, {8, -20.5, -18.5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.factor);
        const OversamplerCoefficients& set = dsp::PreampOversamplerFilterSets.at(c.factor);
        const double atHalf = ResponseDb(set, AngleAt(0.5, c.factor));
        EXPECT_GE(atHalf, c.lo);
        EXPECT_LE(atHalf, c.hi);
        // Ripple between 0 and +1 dB up to the 20 kHz edge at 44.1 kHz.
        for (double f = 0.0; f <= 20000.0 / 44100.0; f += 0.002)
        {
            // The edge is 20000 / 44100 = 0.4535 of the base rate, so steps of 0.002 bring the
            // last point to about 0.452.
            const double db = ResponseDb(set, AngleAt(f, c.factor));
            EXPECT_GE(db, -1e-3) << f;
            EXPECT_LE(db, 1.0 + 1e-3) << f;
        }
    }
}
} // namespace
