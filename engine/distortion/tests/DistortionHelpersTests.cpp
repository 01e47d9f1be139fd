/*
 * Checks the low-level helpers of the distortion code against results that can be worked out by
 * hand: buffer layout, dB conversion, crossfading, biquads and fast approximations of logarithm,
 * power and omega. Block lengths such as 7, 13 and 45 are there because handling in groups of four
 * shows only when the length is no multiple of four. Results that must match to the bit are
 * compared exactly, the approximations against a stated error. Each test builds its own buffers
 * and filters, so none depends on another having run.
 */
#include "engine/distortion/CircuitMath.h"
#include "engine/distortion/DistortionHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
TEST(AllocateChannelBuffers, RoundsTheBlockUpToGroupsOfFour)
{
    // 45 samples need (45 + 3) / 4 = 12 groups, hence a stride of 48, while 44 is already eleven
    // whole groups and gets no padding.
    const struct
    {
        uint32_t block;
        std::ptrdiff_t stride;
    } cases[] = {{1, 4}, {44, 44}, {45, 48}};
    for (const auto& c : cases)
    {
        dsp::AlignedFloatVector storage;
        float* a = nullptr;
        float* b = nullptr;
        EXPECT_EQ(dsp::AllocateChannelBuffers(c.block, storage, a, b), 2u);
        EXPECT_EQ(b - a, c.stride) << c.block;
        EXPECT_EQ(storage.size(), static_cast<std::size_t>(2 * c.stride));
        // A stride of whole groups is a multiple of 16 bytes, so an aligned first buffer carries
        // its alignment to the second. With a stride of 45 floats b would start 180 bytes in, off
        // the boundary.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 16, 0u);
    }
}

TEST(AllocateChannelBuffers, ArraysTakeOneBufferPerElementInArgumentOrder)
{
    dsp::AlignedFloatVector storage;
    float* single[3] = {};
    float* pairs[4][2] = {};
    // Three single pointers and four pairs make 3 + 4 * 2 = 11 buffers of 8 floats. pairs[2][1] is
    // buffer 3 + 2 * 2 + 1 = 8 and so starts 64 floats in.
    dsp::AllocateChannelBuffers(8, storage, single[0], single[1], single[2], pairs[0], pairs[1], pairs[2], pairs[3]);
    ASSERT_EQ(storage.size(), 11u * 8u);
    const float* base = storage.data();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(single[i], base + 8 * i);
    for (int p = 0; p < 4; ++p)
        for (int e = 0; e < 2; ++e)
            EXPECT_EQ(pairs[p][e], base + 8 * (3 + 2 * p + e));
}

TEST(AllocateChannelBuffers, EveryBufferStartsAtZeroOnEveryInit)
{
    dsp::AlignedFloatVector storage;
    float* a = nullptr;
    float* b = nullptr;
    dsp::AllocateChannelBuffers(16, storage, a, b);
    for (int i = 0; i < 16; ++i)
        a[i] = b[i] = 1.0f;
    // The storage already has the right size here, so a plain resize would leave the ones in
    // place; the call has to clear the memory itself.
    dsp::AllocateChannelBuffers(16, storage, a, b);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(a[i] + b[i], 0.0f);
}

TEST(DbToGainBlock, MatchesTheExponentialWithinTwoUlp)
{
    std::vector<float> db;
    for (float d = -200.0f; d <= 40.0f; d += 0.37f)
        db.push_back(d);
    // The conversion takes its length in groups of four, so the list is padded with 0 dB until
    // size / 4 covers every entry.
    while (db.size() % 4 != 0)
        db.push_back(0.0f);
    std::vector<float> gain(db.size());
    dsp::DbToGainBlock(static_cast<uint32_t>(db.size() / 4), gain.data(), db.data());
    for (std::size_t i = 0; i < db.size(); ++i)
    {
        // A gain is 10^(dB / 20) = e^(dB * ln 10 / 20), and ln 10 / 20 is 0.115129255.
        const float exact = std::exp(db[i] * 0.115129255f);
        // One ulp is measured as the distance from the exact value to the next float above it, so
        // the allowance scales with gains from 1e-10 up to 100.
        EXPECT_LE(std::fabs(gain[i] - exact), 2.0f * (std::nextafter(exact, HUGE_VALF) - exact)) << db[i];
    }
    // Source and destination are the same array, and 2000 dB would need e^230, far beyond the
    // float range, so only the clamp keeps that entry finite.
    std::vector<float> inPlace = {0.0f, -200.0f, 2000.0f, -6.0206f};
    dsp::DbToGainBlock(1, inPlace.data(), inPlace.data());
    EXPECT_EQ(inPlace[0], 1.0f);
    EXPECT_NEAR(inPlace[1], 1e-10f, 1e-15f);
    EXPECT_EQ(inPlace[2], dsp::CephesExp(88.3762589f)); // saturates at the clamp
    EXPECT_TRUE(std::isfinite(inPlace[2]));
    EXPECT_NEAR(inPlace[3], 0.5f, 1e-6f);
}

TEST(DbToGainBlock, FlatBlocksGiveEachSampleItsOwnGain)
{
    // Flat (computed once), flat but for the last sample, and signed zeros that compare equal but differ in
    // their bits: every entry as the per-sample conversion gives it, in place as well.
    const std::vector<std::vector<float>> blocks = {
        std::vector<float>(16, -7.25f),
        {3.0f, 3.0f, 3.0f, 3.0f, 3.0f, 3.0f, 3.0f, std::nextafter(3.0f, 4.0f)},
        {0.0f, -0.0f, 0.0f, 0.0f},
    };
    for (const auto& db : blocks)
    {
        // No gain is negative, so an entry the conversion fails to write stands out as -1.
        std::vector<float> gain(db.size(), -1.0f);
        dsp::DbToGainBlock(static_cast<uint32_t>(db.size() / 4), gain.data(), db.data());
        std::vector<float> inPlace = db;
        dsp::DbToGainBlock(static_cast<uint32_t>(db.size() / 4), inPlace.data(), inPlace.data());
        for (std::size_t i = 0; i < db.size(); ++i)
        {
            const float expected = dsp::CephesExp(db[i] * 0.115129255f);
            // Comparing bits is stricter than comparing floats, which would accept 0.0 for -0.0.
            EXPECT_EQ(std::bit_cast<uint32_t>(gain[i]), std::bit_cast<uint32_t>(expected)) << i;
            EXPECT_EQ(std::bit_cast<uint32_t>(inPlace[i]), std::bit_cast<uint32_t>(expected)) << i;
        }
    }
}

TEST(CrossfadeBuffers, ConstantEndsCopyEverySampleAndMixesWriteWholeGroups)
{
    const uint32_t n = 7;
    std::vector<float> a(8, 1.0f), b(8, 3.0f);
    for (const float g : {0.0f, 1.0f})
    {
        std::vector<float> dst(8, -1.0f);
        engine::CrossfadeGain gain;
        gain.mSettled = true;
        gain.mValue = g;
        // At a settled 0 or 1 the samples are copied one by one: exactly seven are written and the
        // eighth keeps its -1.
        engine::CrossfadeBuffers(n, dst.data(), a.data(), b.data(), gain);
        for (uint32_t i = 0; i < n; ++i)
            EXPECT_EQ(dst[i], g == 0.0f ? 1.0f : 3.0f);
        EXPECT_EQ(dst[7], -1.0f);
    }
    std::vector<float> dst(8, -1.0f);
    engine::CrossfadeGain gain;
    gain.mSettled = true;
    gain.mValue = 0.25f;
    // A gain between the ends gives 1 + 0.25 * (3 - 1) = 1.5 and works on whole groups only: 7 / 4
    // = 1 group, so samples 4 to 6 stay untouched. A block that may be mixed therefore needs a
    // length that is a multiple of four.
    engine::CrossfadeBuffers(n, dst.data(), a.data(), b.data(), gain);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(dst[i], 1.5f);
    for (uint32_t i = 4; i < 8; ++i)
        EXPECT_EQ(dst[i], -1.0f);
}

TEST(CrossfadeBuffers, RampIsRenderedOnceAndSharedByTheChannels)
{
    dsp::SmootherSRL smoother(0.05f, 1.0f, 1);
    // 0.05 s at 80 Hz is four samples, so the way from 0 to 1 takes steps of 0.25 and the ramp
    // reads 0.25, 0.5, 0.75, 1 and then stays at 1.
    smoother.SetSampleRate(80.0f); // one step of 0.25 per sample
    smoother.UpdateCoefficients();
    smoother.Jump(0.0f);
    smoother.SetTarget(1.0f);
    std::vector<float> ramp(8, 0.0f);
    float* rampPointer = ramp.data();
    engine::CrossfadeGain gain;
    gain.Prepare(smoother, &rampPointer);
    std::vector<float> a(8, 2.0f), b(8, 6.0f), left(8), right(8);
    engine::CrossfadeBuffers(8, left.data(), a.data(), b.data(), gain);
    // Both channels must read the same ramp. Had this call moved the smoother on, right would
    // start at 6 instead of 2 + 0.25 * (6 - 2) = 3.
    engine::CrossfadeBuffers(8, right.data(), a.data(), b.data(), gain);
    const float expected[8] = {3.0f, 4.0f, 5.0f, 6.0f, 6.0f, 6.0f, 6.0f, 6.0f};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_FLOAT_EQ(left[i], expected[i]);
        EXPECT_FLOAT_EQ(right[i], expected[i]);
    }
}

TEST(DesignHighPassBiquad, TwentyHertzAtFortyEightKilohertz)
{
    // The corner is passed as an angle in radians per sample, here about 0.002618, not in hertz.
    const auto k = dsp::DesignHighPassBiquad(2.0f * 3.14159265f * 20.0f / 48000.0f, 0.70711f);
    EXPECT_NEAR(k.b0, 0.99815f, 1e-5f);
    EXPECT_EQ(k.b0, k.b2);
    EXPECT_NEAR(k.b1, -1.99630f, 1e-5f);
    EXPECT_NEAR(k.a1, -1.99630f, 1e-5f);
    EXPECT_NEAR(k.a2, 0.99630f, 1e-5f);
}

TEST(DesignHighPassBiquad, CoefficientsAreTheCookbookHighPass)
{
    for (const double f : {20.0, 200.0, 5000.0})
    {
        const double fs = 44100.0;
        const double w = 2.0 * 3.14159265358979323846 * f / fs;
        const double q = 0.70711;
        const double alpha = std::sin(w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        const double c = std::cos(w);
        const auto k = dsp::DesignHighPassBiquad(static_cast<float>(w), static_cast<float>(q));
        EXPECT_NEAR(k.b0, (1.0 + c) / 2.0 / a0, 1e-6) << f;
        // b1 and a1 are about twice the size of b0 and a2, so their allowance for float rounding
        // is doubled as well.
        EXPECT_NEAR(k.b1, -(1.0 + c) / a0, 2e-6) << f;
        EXPECT_NEAR(k.a1, -2.0 * c / a0, 2e-6) << f;
        EXPECT_NEAR(k.a2, (1.0 - alpha) / a0, 1e-6) << f;
    }
}

TEST(Biquad, InPlaceEqualsOutOfPlaceAndStateCarriesOver)
{
    dsp::Biquad a;
    dsp::Biquad b;
    a.SetCoefficients(dsp::DesignHighPassBiquad(0.01f, 0.7f));
    b.SetCoefficients(dsp::DesignHighPassBiquad(0.01f, 0.7f));
    std::vector<float> x(13), y(13);
    for (int i = 0; i < 13; ++i)
        x[i] = std::sin(0.3f * i) + 0.5f;
    std::vector<float> inPlace = x;
    a.ProcessBlock(13, x.data(), y.data());
    // Splitting 13 samples into 6 and 7 forces the filter to carry its state over the seam. The
    // exact comparison also rules out arithmetic that depends on block length or on a separate
    // output.
    b.ProcessBlock(6, inPlace.data(), inPlace.data());
    b.ProcessBlock(7, inPlace.data() + 6, inPlace.data() + 6);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(y[i], inPlace[i]);
}

TEST(CircuitMath, PrintedValues)
{
    EXPECT_NEAR(dsp::FastWrightOmega(-3.3414595f), 0.0f, 1e-6f);
    EXPECT_EQ(dsp::FastWrightOmega(-3.5f), 0.0f);
    EXPECT_EQ(dsp::FastWrightOmega(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(dsp::FastWrightOmega(0.0f), 0.63131833f);
    EXPECT_FLOAT_EQ(dsp::FastWrightOmega(2.0f), 1.5382318f);
    EXPECT_FLOAT_EQ(dsp::FastWrightOmega(8.0f), 5.9205585f);
    // The true 100 - ln 100 is 95.39483; the pinned value lies about 0.003 lower, so it records
    // the approximation and not the exact function.
    EXPECT_FLOAT_EQ(dsp::FastWrightOmega(100.0f), 95.391449f);
    EXPECT_NEAR(dsp::FastLn(1.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(dsp::FastLn(2.0f), 0.6931f, 1e-4f);
    EXPECT_NEAR(dsp::FastPow2(-3.169925f), 0.1111f, 1e-4f);
    EXPECT_EQ(dsp::FastPow2(-127.0f), 0.0f);
    // -3 truncates to -3 and one less is -4, which leaves a fraction of 1: 2^-4 * 2 = 0.125. Whole
    // negative exponents take this path.
    EXPECT_NEAR(dsp::FastPow2(-3.0f), 0.125f, 1e-6f); // trunc - 1 with a fraction of 1
}

TEST(CircuitMath, OmegaSolvesItsEquationLoosely)
{
    // w + ln w = x; the approximation is within 0.3 on the range the circuits use.
    double worst = 0.0;
    for (float x = -3.3f; x <= 30.0f; x += 0.01f)
    {
        // The start value must be positive because the iteration takes its logarithm. From e^x the
        // first step lands on w / (w + 1), which is positive too.
        double w = x > 1.0f ? x - std::log(x) : std::exp(x);
        // Newton's method on w + ln w - x, whose slope is 1 + 1 / w; sixty steps are far more than
        // it needs to settle.
        for (int i = 0; i < 60; ++i)
            w -= (w + std::log(w) - x) / (1.0 + 1.0 / w);
        worst = std::max(worst, std::fabs(dsp::FastWrightOmega(x) - w));
    }
    EXPECT_LT(worst, 0.3);
}
} // namespace

namespace
{
// The omega function with its cubic in two halves is the same function within a few roundings, with the same
// pieces: 0 below the lower edge and for not-a-number, the same x - ln x from 8 on.
TEST(CircuitMath, ShortOmegaIsTheOmegaWithinRoundings)
{
    float worst = 0.0f;
    for (float x = -3.34f; x < 8.0f; x += 0.0007f)
    {
        worst = std::max(worst, std::fabs(dsp::FastWrightOmegaShort(x) - dsp::FastWrightOmega(x)));
    }
    EXPECT_LT(worst, 1e-6f); // a few roundings of values up to 6
    // Outside the cubic both versions must agree exactly. Not-a-number belongs here because a NaN
    // result would fail the comparison even against itself, so both have to return a real number.
    for (const float x : {-3.5f, -1e30f, std::numeric_limits<float>::quiet_NaN(), -3.3414595f, 8.0f, 9.5f, 1e30f})
    {
        SCOPED_TRACE(x);
        EXPECT_EQ(dsp::FastWrightOmegaShort(x), dsp::FastWrightOmega(x));
    }
}
} // namespace
