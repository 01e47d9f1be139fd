/*
 * Measures fast approximations of powers, exponentials, logarithms, the Wright omega function and
 * tanh against the standard library or a Newton reference. Each function gets exact checks at
 * points where its formula can be worked by hand, error limits over a sweep, and checks where its
 * pieces meet or its argument leaves the normal range. The last test holds the vector-register
 * forms to the scalar results bit for bit, so a change to one form has to be matched in the other.
 */
#include "engine/core/FastMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>

namespace
{
// Reference omega by Newton's method on w + ln w = x.
double ExactWrightOmega(double x)
{
    // Both starting guesses are positive, as the logarithm needs. At x = 1 the guess 1 - ln 1 = 1
    // is already the root.
    double w = x < 1.0 ? std::exp(x) : x - std::log(x);
    // A fixed number of rounds instead of a convergence test; 1 + 1/w is the derivative of w + ln
    // w.
    for (int i = 0; i < 60; ++i)
        w -= (w + std::log(w) - x) / (1.0 + 1.0 / w);
    return w;
}

// Sweeps from `from` up to but not including `to` and returns the largest relative error found.
template <typename Approx, typename Exact>
double MaxRelativeError(Approx approx, Exact exact, float from, float to, float step)
{
    double worst = 0.0;
    for (float x = from; x < to; x += step)
    {
        // The reference takes the very float the approximation gets, so rounding in the stepped x
        // does not count as error.
        const double reference = exact(static_cast<double>(x));
        // The lower bound on the divisor avoids dividing by zero where the reference vanishes.
        worst = std::max(worst, std::fabs(approx(x) - reference) / std::max(1e-30, std::fabs(reference)));
    }
    return worst;
}
} // namespace

TEST(FastMath, Pow2ExactPointsAndExponentScaling)
{
    // Arguments below -126 give zero rather than subnormals; -126 itself still gives FLT_MIN, the
    // smallest normal float.
    EXPECT_EQ(dsp::FastPow2(-126.5f), 0.0f);
    EXPECT_EQ(dsp::FastPow2(-1000.0f), 0.0f);
    EXPECT_EQ(dsp::FastPow2(0.0f), 1.0f);
    EXPECT_EQ(dsp::FastPow2(1.0f), 2.0f);
    EXPECT_EQ(dsp::FastPow2(-126.0f), FLT_MIN);
    // The cubic of the fraction 0.5: 1 + 0.5 (0.6931472 + 0.5 (0.22741129 + 0.5 x 0.07944154)).
    EXPECT_FLOAT_EQ(dsp::FastPow2(0.5f), 1.4133566f);
    // Whole numbers go into the exponent field only: the mantissa of the fraction is kept.
    for (const float f : {0.125f, 0.375f, 0.5f, 0.9375f})
        for (const int k : {-100, -7, -1, 1, 3, 60})
            EXPECT_EQ(dsp::FastPow2(f + static_cast<float>(k)), std::ldexp(dsp::FastPow2(f), k)) << f << " " << k;
    // Floor, not truncation, for negative arguments.
    EXPECT_FLOAT_EQ(dsp::FastPow2(-0.5f), 0.5f * 1.4133566f);
}

TEST(FastMath, Pow2AndPow10AgainstExactFunctions)
{
    EXPECT_LT(MaxRelativeError(
                  dsp::FastPow2, [](double x) { return std::exp2(x); }, -30.0f, 30.0f, 0.001f),
              7e-4);
    EXPECT_LT(MaxRelativeError(
                  dsp::FastPow10, [](double x) { return std::pow(10.0, x); }, -6.0f, 6.0f, 0.0003f),
              7e-4);
    EXPECT_EQ(dsp::FastPow10(0.0f), 1.0f);
    // 3.321928 is log2(10), so a power of ten is a power of two with a scaled argument.
    EXPECT_EQ(dsp::FastPow10(1.0f), dsp::FastPow2(3.321928f));
}

TEST(FastMath, ExpFollowsTheRationalPowerOfTwo)
{
    EXPECT_LT(MaxRelativeError(
                  dsp::FastExp, [](double x) { return std::exp(x); }, -80.0f, 80.0f, 0.001f),
              1e-4);
    // Only near 1, because the rational form does not hit whole powers exactly as the cubic of
    // FastPow2 does at 0.
    EXPECT_NEAR(dsp::FastExp(0.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(dsp::FastExp(1.0f), 2.7182818f, 2e-4f);
    // The dB form uses the same scheme: +20 dB is a gain of 10, -6.0206 dB one half.
    EXPECT_NEAR(dsp::FastDbToGain(20.0f), 10.0f, 1e-3f);
    // 20 log10(0.5) is -6.0206.
    EXPECT_NEAR(dsp::FastDbToGain(-6.0206f), 0.5f, 1e-4f);
    EXPECT_EQ(dsp::FastDbToGain(0.0f), dsp::FastExp(0.0f));
}

TEST(FastMath, ExpSaturatesAtTheSmallestNormalFloat)
{
    // Very negative arguments all end at one tiny positive value, unlike FastPow2, which drops to
    // zero. Code that divides by the result or takes its logarithm can depend on that.
    const float floor = dsp::FastExp(-1000.0f);
    EXPECT_EQ(floor, dsp::FastExp(-90.0f));
    EXPECT_EQ(floor, dsp::FastExp(-std::numeric_limits<float>::max()));
    // Rules out zero and subnormals, which the closeness check alone would not do for values just
    // under FLT_MIN.
    EXPECT_TRUE(std::isnormal(floor));
    EXPECT_NEAR(floor / FLT_MIN, 1.0f, 1e-4f);
    EXPECT_GT(floor, 0.0f);
}

TEST(FastMath, Log2FormsAgainstExactLog2)
{
    double worstRational = 0.0;
    double worstCubic = 0.0;
    // Multiplying the step covers each octave equally, with about 990 points per doubling over
    // some 200 octaves.
    for (float x = 1e-30f; x < 1e30f; x *= 1.0007f)
    {
        // The error is absolute because log2 passes through zero at x = 1, where a relative error
        // would blow up.
        const double reference = std::log2(static_cast<double>(x));
        worstRational = std::max(worstRational, std::fabs(dsp::FastLog2(x) - reference));
        worstCubic = std::max(worstCubic, std::fabs(dsp::FastLog2Poly(x) - reference));
    }
    EXPECT_LT(worstRational, 2e-4);
    EXPECT_LT(worstCubic, 6e-3);
    // The cubic is exact at the mantissa 1 up to rounding, so powers of two land on whole numbers.
    for (const int k : {-20, -1, 0, 1, 5, 30})
        EXPECT_NEAR(dsp::FastLog2Poly(std::ldexp(1.0f, k)), static_cast<float>(k), 1e-5f) << k;
    // The rational form of 1: 127 x 2^23 x 2^-23 - 124.22552 - 1.4980303 x 0.5 - 1.72588 / 0.85208872.
    EXPECT_NEAR(dsp::FastLog2(1.0f), 0.0f, 1e-5f);
    EXPECT_NEAR(dsp::FastLog2(8.0f), 3.0f, 1e-4f);
}

TEST(FastMath, WrightOmegaPiecesAndContinuity)
{
    // The cubic piece comes down to zero at about -3.34146, where the constant zero takes over, so
    // the result has no jump there.
    EXPECT_EQ(dsp::WrightOmega(-3.3414596f), 0.0f);
    EXPECT_EQ(dsp::WrightOmega(-100.0f), 0.0f);
    EXPECT_NEAR(dsp::WrightOmega(-3.3414595f), 0.0f, 1e-6f);
    // The other joint: 8 - 0.6931472 x 3 = 5.92056, which the cubic must also reach just below 8.
    EXPECT_NEAR(dsp::WrightOmega(std::nextafter(8.0f, 0.0f)), 5.92056f, 1e-5f);
    EXPECT_NEAR(dsp::WrightOmega(8.0f), 5.92056f, 1e-4f);
    EXPECT_EQ(dsp::WrightOmega(20.0f), 20.0f - 0.6931472f * dsp::FastLog2(20.0f));
    EXPECT_EQ(dsp::WrightOmegaPoly(20.0f), 20.0f - 0.6931472f * dsp::FastLog2Poly(20.0f));
    // The two variants differ only in the logarithm of the upper piece, so at 2.5 they must agree
    // exactly.
    EXPECT_EQ(dsp::WrightOmegaPoly(2.5f), dsp::WrightOmega(2.5f));
    // The cubic at 1: 0.047759313 - 0.0013142931 + 0.36319527 + 0.63131833.
    EXPECT_FLOAT_EQ(dsp::WrightOmega(1.0f), 1.0409583f);

    // Against the exact function: absolute error in the cubic range, relative above.
    double worstLow = 0.0;
    double worstHigh = 0.0;
    // Near the lower end the approximation falls to zero while the exact value stays slightly
    // positive, so a relative error would be close to 1 there and say little.
    for (float x = -3.3f; x < 8.0f; x += 0.001f)
        worstLow = std::max(worstLow, std::fabs(dsp::WrightOmega(x) - ExactWrightOmega(x)));
    for (float x = 8.0f; x < 1000.0f; x += 0.05f)
        worstHigh = std::max(worstHigh, std::fabs(dsp::WrightOmega(x) - ExactWrightOmega(x)) / ExactWrightOmega(x));
    // The upper piece x - ln x is the asymptote: coarse at 8, converging with growing x.
    EXPECT_LT(worstLow, 0.3);
    // The worst point is the start: at 8 the exact value is about 6.179, so 5.9206 is some 4.2
    // percent low.
    EXPECT_LT(worstHigh, 0.045);
    EXPECT_LT(std::fabs(dsp::WrightOmega(5000.0f) - ExactWrightOmega(5000.0)) / ExactWrightOmega(5000.0), 1e-3);
}

TEST(FastMath, TanhPiecesOddSymmetryAndLimit)
{
    EXPECT_NEAR(dsp::FastTanh(1.0f), 0.761594f, 1e-6f);
    EXPECT_NEAR(dsp::FastTanh(2.0f), 0.964028f, 1e-6f);
    // Just past 1 and 2 the next piece takes over, and it must continue from the same value.
    EXPECT_NEAR(dsp::FastTanh(std::nextafter(1.0f, 2.0f)), 0.761594f, 1e-5f);
    EXPECT_NEAR(dsp::FastTanh(std::nextafter(2.0f, 3.0f)), 0.964028f, 1e-5f);
    EXPECT_EQ(dsp::FastTanh(0.0f), 0.0f);
    // 0.5 - 0.25 (0.13519187 + 0.10321397 x 0.5)
    EXPECT_FLOAT_EQ(dsp::FastTanh(0.5f), 0.4533003f);
    // The outer piece is a quotient that tends to 1; at 3 it gives 1.4908422 / 1.5091578, about
    // 0.98786.
    EXPECT_FLOAT_EQ(dsp::FastTanh(3.0f), (3.0f - 1.5091578f) / (3.0f - 1.4908422f));

    double worst = 0.0;
    for (float x = 0.0f; x < 10.0f; x += 0.0005f)
    {
        // Exact equality: the sign must not change the magnitude by even one rounding step.
        EXPECT_EQ(dsp::FastTanh(-x), -dsp::FastTanh(x));
        worst = std::max(worst, std::fabs(dsp::FastTanh(x) - std::tanh(static_cast<double>(x))));
    }
    EXPECT_LT(worst, 0.01);
    EXPECT_NEAR(dsp::FastTanh(1e6f), 1.0f, 1e-6f);
    // Evaluated as the quotient above, infinity over infinity would be not-a-number, so the limit
    // has to be produced some other way.
    EXPECT_EQ(dsp::FastTanh(std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ(dsp::FastTanh(-std::numeric_limits<float>::infinity()), -1.0f);
}

TEST(FastMath, ExtremeArgumentsStayDefined)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Floats end just below 2^128, so 200 overflows to infinity, while 127.9 further down must
    // stay finite.
    EXPECT_EQ(dsp::FastPow2(200.0f), inf);
    EXPECT_EQ(dsp::FastPow2(-inf), 0.0f);
    EXPECT_EQ(dsp::FastExp(200.0f), inf);
    // exp(88) is about 1.65e38, still under the largest float of about 3.4e38.
    EXPECT_TRUE(std::isfinite(dsp::FastExp(88.0f)));
    EXPECT_TRUE(std::isfinite(dsp::FastPow2(127.9f)));
    EXPECT_TRUE(std::isnan(dsp::FastPow2(nan)));
    EXPECT_TRUE(std::isnan(dsp::FastExp(nan)));
    // The true logarithm of 0 is minus infinity; these forms promise only some finite number.
    EXPECT_TRUE(std::isfinite(dsp::FastLog2(0.0f)));
    EXPECT_TRUE(std::isfinite(dsp::FastLog2Poly(0.0f)));
}

// The forms held in vector registers give the scalar forms' values bit for bit: over a sweep of every float's bit
// pattern in steps (both signs, subnormals, the edges of each piece, infinities and not-a-numbers).
TEST(FastMath, InRegisterFormsAreTheScalarFormsBitForBit)
{
    // The first pattern that differs, if any.
    const auto differs = [](float x) {
        // Compares bit patterns because == would call a not-a-number different from itself and
        // would miss a swap of 0.0 and -0.0.
        const auto same = [](float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); };
        return !same(dsp::inregisters::FastPow2(x), dsp::FastPow2(x)) ||
               !same(dsp::inregisters::FastLog2Poly(x), dsp::FastLog2Poly(x)) ||
               !same(dsp::inregisters::FastLog2(x), dsp::FastLog2(x)) ||
               !same(dsp::inregisters::WrightOmega(x), dsp::WrightOmega(x));
    };
    // The counter is 64 bits wide because a 32-bit one would wrap before passing 0xFFFFFFFF and
    // never end. The odd step varies the low mantissa bits too and gives about 2.09 million
    // patterns.
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFull; bits += 2053)
        ASSERT_FALSE(differs(std::bit_cast<float>(static_cast<uint32_t>(bits)))) << std::hex << bits;
    // The sweep can step over the exact switching points, so these and some close neighbours are
    // tried by hand, with both zeros, the smallest floats and both signs of infinity and
    // not-a-number.
    for (const float x : {0.0f,
                          -0.0f,
                          127.0f,
                          126.99999f,
                          127.5f,
                          128.0f,
                          -126.0f,
                          -126.00001f,
                          -125.99999f,
                          8.0f,
                          7.9999995f,
                          -3.3414595f,
                          -3.3414598f,
                          1.0f,
                          -1.0f,
                          0.5f,
                          FLT_MIN,
                          FLT_TRUE_MIN,
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN(),
                          -std::numeric_limits<float>::quiet_NaN()})
        ASSERT_FALSE(differs(x)) << x;
}
