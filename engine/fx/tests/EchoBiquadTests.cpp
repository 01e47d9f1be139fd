// The second-order sections of the delay effects against the audio-EQ cookbook in double precision,
// and the tape echo's response table.

#include "engine/fx/EchoBiquad.h"
#include "engine/fx/SpaceEchoLite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace
{
// The section builders and both magnitude functions must use this same rate, or every response
// would be shifted in frequency.
constexpr double kRate = 44100.0;

// Evaluates the transfer function on the unit circle, without running samples through the section.
// The denominator starts at 1, so the section's coefficients have to be divided by a0 already, and
// a1 and a2 carry their denominator sign.
double MagnitudeDb(const dsp::EchoBiquad& q, double frequency)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * frequency / kRate);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> h = (static_cast<double>(q.b0) + static_cast<double>(q.b1) * z1 +
                                    static_cast<double>(q.b2) * z2) /
                                   (1.0 + static_cast<double>(q.a1) * z1 + static_cast<double>(q.a2) * z2);
    return 20.0 * std::log10(std::abs(h));
}

// Cookbook magnitude in double precision: kind 0 low-pass, 1 high-pass, 2 high shelf (gain in dB).
double ReferenceDb(int kind, double f0, double q, double frequency, double gainDb = 0.0)
{
    const double w0 = 2.0 * std::numbers::pi * f0 / kRate;
    const double c = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    double b[3];
    double a[3];
    if (kind == 0)
    {
        b[0] = (1.0 - c) / 2.0, b[1] = 1.0 - c, b[2] = (1.0 - c) / 2.0;
        a[0] = 1.0 + alpha, a[1] = -2.0 * c, a[2] = 1.0 - alpha;
    }
    else if (kind == 1)
    {
        b[0] = (1.0 + c) / 2.0, b[1] = -(1.0 + c), b[2] = (1.0 + c) / 2.0;
        a[0] = 1.0 + alpha, a[1] = -2.0 * c, a[2] = 1.0 - alpha;
    }
    else
    {
        // A is the square root of the shelf's linear gain, since the plateau is A squared: 6 dB
        // gives 10^0.15, about 1.4125, whose square is about 1.995.
        const double A = std::pow(10.0, gainDb / 40.0);
        const double k = 2.0 * std::sqrt(A) * alpha;
        b[0] = A * ((A + 1.0) + (A - 1.0) * c + k);
        b[1] = -2.0 * A * ((A - 1.0) + (A + 1.0) * c);
        b[2] = A * ((A + 1.0) + (A - 1.0) * c - k);
        a[0] = (A + 1.0) - (A - 1.0) * c + k;
        a[1] = 2.0 * ((A - 1.0) - (A + 1.0) * c);
        a[2] = (A + 1.0) - (A - 1.0) * c - k;
    }
    // All three a terms enter the quotient, so the branches above can leave a[0] unnormalised; the
    // common factor cancels here.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * frequency / kRate);
    const std::complex<double> z2 = z1 * z1;
    return 20.0 * std::log10(std::abs((b[0] + b[1] * z1 + b[2] * z2) / (a[0] + a[1] * z1 + a[2] * z2)));
}

// Over the cut-offs each section is used with (single-precision coefficients lose accuracy far below).
TEST(EchoBiquad, SectionsMatchTheCookbook)
{
    const double butterworthQ = 1.0 / std::sqrt(2.0);
    const float inverse = static_cast<float>(1.0 / kRate);
    auto check = [](const dsp::EchoBiquad& section, int kind, double f0, double q) {
        for (double f = 20.0; f < 20000.0; f *= 1.25)
        {
            const double reference = ReferenceDb(kind, f0, q, f);
            // Deep in the stop band a tiny coefficient error becomes a large error in dB, so
            // points at or below -60 dB are left out.
            if (reference > -60.0)
            {
                EXPECT_NEAR(MagnitudeDb(section, f), reference, 0.01) << kind << ": " << f0 << " at " << f;
            }
        }
        // At the cut-off both the low-pass and the high-pass have a magnitude equal to Q, which
        // gives a check independent of ReferenceDb: Q 0.7071 must read -3.01 dB and Q 0.4 must
        // read -7.96 dB.
        EXPECT_NEAR(MagnitudeDb(section, f0), 20.0 * std::log10(q), 0.01) << kind << ": " << f0;
    };
    for (double f0 : {250.0, 1000.0, 8000.0, 20000.0})
        check(dsp::EchoBiquad::ButterworthLowpass(static_cast<float>(f0), inverse), 0, f0, butterworthQ);
    for (double f0 : {20.0, 100.0, 1000.0, 10000.0})
        check(dsp::EchoBiquad::ButterworthHighpass(static_cast<float>(f0), inverse), 1, f0, butterworthQ);
    // LowpassQ takes its cut-off in radians per sample, not in Hz with an inverse rate as the
    // Butterworth builders do: 5000 Hz becomes about 0.712.
    for (double f0 : {5000.0, 12800.0, 16100.0})
        for (double q : {0.4, 0.8})
            check(dsp::EchoBiquad::LowpassQ(static_cast<float>(2.0 * std::numbers::pi * f0 / kRate),
                                            static_cast<float>(q)),
                  0, f0, q);
}

TEST(EchoBiquad, PreAndDeEmphasisCancel)
{
    // 17592.92 is 2 pi times 2800 Hz. The other two arguments are A and sqrt(A) / Q with Q 0.65:
    // 1.4125 and 1.1885 / 0.65 = 1.8285 for +6 dB, then 0.7079 and 0.8414 / 0.65 = 1.2945 for -6
    // dB.
    const float w0 = static_cast<float>(17592.92 / kRate);
    const dsp::EchoBiquad pre = dsp::EchoBiquad::HighShelf(w0, 1.4125376f, 1.828465f);
    const dsp::EchoBiquad de = dsp::EchoBiquad::HighShelf(w0, 0.70794576f, 1.2944541f);
    for (double f = 20.0; f < 20000.0; f *= 1.2)
    {
        EXPECT_NEAR(MagnitudeDb(pre, f), ReferenceDb(2, 2800.0, 0.65, f, 6.0), 0.01) << f;
        // Shelves with reciprocal A and equal Q are exact inverses, so the sum is held to a
        // tighter tolerance than the match with the cookbook.
        EXPECT_NEAR(MagnitudeDb(pre, f) + MagnitudeDb(de, f), 0.0, 1e-3) << f;
    }
    EXPECT_NEAR(MagnitudeDb(pre, 20000.0), 6.0, 0.3);
}

TEST(EchoBiquad, TapeResponseTableInterpolatesBetweenThePrintedRows)
{
    struct Case
    {
        float mMs;
        float mF1;
        float mQ1;
        float mF2;
        float mQ2;
    };
    // The 150.5 ms case lies 0.5 / 12 of the way from the 150 ms case to the 162 ms one: 15000 -
    // 500 * 0.5 / 12 = 14979.167 and 5300 - 300 * 0.5 / 12 = 5287.5.
    const Case cases[] = {
        {60.0f, 16000.0f, 0.8f, 16100.0f, 0.49f},
        {71.0f, 16000.0f, 0.8f, 12800.0f, 0.48f},
        {66.0f, 16000.0f, 0.8f, 15790.65f + 0.5f * (12800.0f - 15790.65f), 0.4893458f + 0.5f * (0.48f - 0.4893458f)},
        {117.0f, 15809.525f, 0.7904762f, 6619.0475f, 0.45f},
        {150.0f, 15000.0f, 0.75f, 5300.0f, 0.43f},
        {150.5f, 14979.167f, 0.75f, 5287.5f, 0.42875f},
        {162.0f, 14500.0f, 0.75f, 5000.0f, 0.4f},
        {500.0f, 14500.0f, 0.75f, 5000.0f, 0.4f}, // held at the last row
        {10.0f, 16000.0f, 0.8f, 16100.0f, 0.49f}, // and at the first
    };
    for (const Case& c : cases)
    {
        const dsp::SpaceEchoLite::TapeResponse r = dsp::SpaceEchoLite::TapeResponseAt(c.mMs);
        // Floats just below 16000 are about 0.001 apart, so 0.01 allows only a few rounding steps;
        // the values below 1 can be held to 1e-5.
        EXPECT_NEAR(r.mF1, c.mF1, 0.01f) << c.mMs;
        EXPECT_NEAR(r.mQ1, c.mQ1, 1e-5f) << c.mMs;
        EXPECT_NEAR(r.mF2, c.mF2, 0.01f) << c.mMs;
        EXPECT_NEAR(r.mQ2, c.mQ2, 1e-5f) << c.mMs;
    }
}
} // namespace
