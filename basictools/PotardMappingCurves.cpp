/*
 * Computes the knob curves and their inverses. A curve has a scalar forward form, a scalar inverse
 * and a block form that converts an array in place; some block forms work on vector groups, where
 * both sides of a branch are computed and a mask selects between them, and the others loop over
 * the scalar form through ConvertEach. A changed formula therefore has to change in its inverse
 * and its vector form too. Most formulas expect inputs in [0, 1]: PotardMapper clamps the position
 * before a scalar forward call, while most block forms take their values as they come.
 */
#include "basictools/PotardMappingCurves.h"

#include "basictools/CException.h"
#include "basictools/PotardMappingSimd.h"

#include <cmath>

namespace MappingTools
{
// Rises strictly from 0 to 1 over 20 equal knob steps. LocateInTable divides by the difference of
// neighbouring points, so no two of them may be equal.
const std::array<float, 21> kEnveloppeTimeTable = {
    0.0f,        0.00027507564f, 0.0010502888f, 0.0021755984f, 0.0035509765f, 0.005501513f, 0.008077221f,
    0.01192828f, 0.017554827f,   0.025682062f,  0.037835404f,  0.049538624f,  0.07797144f,  0.09225037f,
    0.1501913f,  0.19727924f,    0.29808196f,   0.37982947f,   0.5333717f,    0.6857886f,   1.0f,
};

// Nine equal knob steps under the same rule: strictly rising, from 0 to 1.
const std::array<float, 10> kMixerTimeTable = {
    0.0f,        0.0014065391f, 0.0041949414f, 0.008587291f, 0.019222703f,
    0.03842073f, 0.09179519f,   0.28584823f,   0.55262184f,  1.0f,
};

namespace
{
using Simd::Splat;

// Block form for curves without a vector version. The qualified call names the curve's own method,
// so no virtual dispatch happens per value.
template <typename Mapping>
void ConvertEach(const Mapping& mapping, float* values, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        values[i] = mapping.Mapping::NormalizedToMapped(values[i]);
}

// Linear interpolation in a table of knob steps; x strictly inside (0, 1).
template <std::size_t N>
float InterpolateTable(const std::array<float, N>& table, float x)
{
    constexpr std::size_t segments = N - 1;
    // With 20 segments, x = 0.525 gives a = 10.5: segment 10, fraction 0.5, so the result lies
    // midway between points 10 and 11, about 0.0437.
    const float a = static_cast<float>(segments) * x;
    std::size_t i = static_cast<std::size_t>(a);
    // Keeps table[i + 1] inside the array even if the product were rounded up to the segment
    // count.
    if (i >= segments)
        i = segments - 1;
    const float frac = a - static_cast<float>(i);
    return (1.0f - frac) * table[i] + frac * table[i + 1];
}

// Inverse of InterpolateTable for v strictly inside (0, 1): forward search of the segment.
template <std::size_t N>
float LocateInTable(const std::array<float, N>& table, float v, float step)
{
    constexpr std::size_t segments = N - 1;
    std::size_t i = 0;
    // The bound on i ends the search in the last segment at the latest. A v equal to an inner
    // table point stops in the segment below it, with fraction 1.
    while (i + 1 < segments && !(v <= table[i + 1]))
        ++i;
    // Fraction within the segment plus the segment's index, times the knob width of a segment. In
    // the mixer table v = 0.5 falls between 0.28584823 and 0.55262184, segment 7, fraction about
    // 0.803, so the position is 7.803 / 9, about 0.867.
    return ((v - table[i]) / (table[i + 1] - table[i]) + static_cast<float>(i)) * step;
}
} // namespace

// Reverse

void ReversePotardMapping::NormalizedToMappedBlock(float* values, uint32_t count) const
{
    const __m128 one = Splat(1.0f);
    Simd::ForEachGroup(values, count, [&](__m128 x) { return _mm_sub_ps(one, x); });
}

// Polynomial

float PolynomialPotardMapping::NormalizedToMapped(float x) const
{
    return std::pow(x, mPower);
}

float PolynomialPotardMapping::MappedToNormalized(float v) const
{
    // The reciprocal power undoes the forward one: with power 2, 0.5 maps to 0.25 and 0.25 comes
    // back as 0.5.
    return std::pow(v, 1.0f / mPower);
}

void PolynomialPotardMapping::NormalizedToMappedBlock(float* values, uint32_t count) const
{
    const __m128 p = Splat(mPower);
    Simd::ForEachGroup(values, count, [&](__m128 x) { return Simd::PowOrZero(x, p); });
}

// InvPolynomial

float InvPolynomialPotardMapping::NormalizedToMapped(float x) const
{
    // The polynomial curve turned about (0.5, 0.5): power 2 takes 0.5 to 0.75, where the
    // polynomial gives 0.25.
    return 1.0f - std::pow(1.0f - x, mPower);
}

float InvPolynomialPotardMapping::MappedToNormalized(float v) const
{
    return 1.0f - std::pow(1.0f - v, 1.0f / mPower);
}

void InvPolynomialPotardMapping::NormalizedToMappedBlock(float* values, uint32_t count) const
{
    const __m128 one = Splat(1.0f);
    const __m128 p = Splat(mPower);
    Simd::ForEachGroup(values, count,
                       [&](__m128 x) { return _mm_sub_ps(one, Simd::PowOrZero(_mm_sub_ps(one, x), p)); });
}

// Exponential

float ExponentialPotardMapping::NormalizedToMapped(float x) const
{
    // Subtracting 1 makes the curve start at 0. With rate 2 and scale 1 / (exp(2) - 1), about
    // 0.1565, x = 0.5 gives 1.718 * 0.1565, about 0.269.
    return (std::exp(x * mRate) - 1.0f) * mScale;
}

float ExponentialPotardMapping::MappedToNormalized(float v) const
{
    // Undoes the forward steps in reverse order; both scale and rate must be non-zero.
    return std::log(v / mScale + 1.0f) / mRate;
}

void ExponentialPotardMapping::NormalizedToMappedBlock(float* values, uint32_t count) const
{
    const __m128 one = Splat(1.0f);
    const __m128 k = Splat(mRate);
    const __m128 m = Splat(mScale);
    Simd::ForEachGroup(values, count,
                       [&](__m128 x) { return _mm_mul_ps(_mm_sub_ps(Simd::Exp(_mm_mul_ps(k, x)), one), m); });
}

// BipolarExp

float BipolarExpPotardMapping::NormalizedToMapped(float x) const
{
    // Each half feeds its distance from the centre, stretched to [0, 1], to the exponential curve
    // and moves that far from 0.5. With the rate 2 example, x = 0.75 has distance 0.5 and gives (1
    // + 0.269) / 2, about 0.634; x = 0.25 gives about 0.366. Both branches give 0.5 at the centre.
    if (x > 0.5f)
        return ((std::exp((2.0f * x - 1.0f) * mRate) - 1.0f) * mScale + 1.0f) * 0.5f;
    return (1.0f - (std::exp((1.0f - 2.0f * x) * mRate) - 1.0f) * mScale) * 0.5f;
}

float BipolarExpPotardMapping::MappedToNormalized(float v) const
{
    if (v > 0.5f)
        return (std::log((2.0f * v - 1.0f) / mScale + 1.0f) / mRate + 1.0f) * 0.5f;
    return (1.0f - std::log((1.0f - 2.0f * v) / mScale + 1.0f) / mRate) * 0.5f;
}

void BipolarExpPotardMapping::NormalizedToMappedBlock(float* values, uint32_t count) const
{
    const __m128 one = Splat(1.0f);
    const __m128 half = Splat(0.5f);
    const __m128 k = Splat(mRate);
    const __m128 m = Splat(mScale);
    Simd::ForEachGroup(values, count, [&](__m128 x) {
        const __m128 lower = _mm_cmple_ps(x, half);
        const __m128 twoX = _mm_add_ps(x, x);
        // Choosing the distance before the exponential lets one Exp call serve both halves.
        const __m128 distance = Simd::Select(lower, _mm_sub_ps(one, twoX), _mm_sub_ps(twoX, one));
        const __m128 d = _mm_mul_ps(_mm_sub_ps(Simd::Exp(_mm_mul_ps(k, distance)), one), m);
        return Simd::Select(lower, _mm_mul_ps(_mm_sub_ps(one, d), half), _mm_add_ps(_mm_mul_ps(d, half), half));
    });
}

// BipolarPolynomial

namespace
{
float BipolarPower(float x, float power)
{
    // Stretches [0, 1] to [-1, 1] so that the sign tells the side of the centre.
    const float centred = 2.0f * x - 1.0f;
    // pow of a negative base with a fractional exponent is NaN, so the magnitude is raised and the
    // sign put back. Power 2 and x = 0.25: centred -0.5, then -0.25, result 0.375.
    return (std::copysign(std::pow(std::fabs(centred), power), centred) + 1.0f) * 0.5f;
}
} // namespace

float BipolarPolynomialPotardMapping::NormalizedToMapped(float x) const
{
    return BipolarPower(x, mPower);
}

float BipolarPolynomialPotardMapping::MappedToNormalized(float v) const
{
    // The same helper inverts itself with the reciprocal power: 0.375 becomes -0.25, then -0.5,
    // and returns to 0.25.
    return BipolarPower(v, 1.0f / mPower);
}

void BipolarPolynomialPotardMapping::NormalizedToMappedBlock(float* values, uint32_t count) const
{
    ConvertEach(*this, values, count);
}

// BipolarVariableCenterInvPow

namespace
{
// Serves both directions, since the reciprocal power inverts each branch and both branches keep
// their own side of the centre. The centre must not be 0, because the lower branch divides by it.
float CenteredPower(float x, float center, float power)
{
    // Rescales the part above the centre to [0, 1], bends it and scales it back. Centre 0.5, power
    // 2, x = 0.75: 0.5 becomes 0.75, result 0.875. The lower branch takes 0.25 to 0.125.
    if (x > center)
        return (1.0f - std::pow(1.0f - (x - center) / (1.0f - center), power)) * (1.0f - center) + center;
    return std::pow(x / center, power) * center;
}
} // namespace

float BipolarVariableCenterInvPowPotardMapping::NormalizedToMapped(float x) const
{
    return CenteredPower(x, mCenter, mPower);
}

float BipolarVariableCenterInvPowPotardMapping::MappedToNormalized(float v) const
{
    return CenteredPower(v, mCenter, 1.0f / mPower);
}

void BipolarVariableCenterInvPowPotardMapping::NormalizedToMappedBlock(float* values, uint32_t count) const
{
    const __m128 one = Splat(1.0f);
    const __m128 c = Splat(mCenter);
    const __m128 oneMinusC = Splat(1.0f - mCenter);
    const __m128 p = Splat(mPower);
    Simd::ForEachGroup(values, count, [&](__m128 x) {
        const __m128 lower = _mm_cmple_ps(x, c);
        // For the lower half u is 1 - x / c, so the 1 - u below restores x / c. Both halves then
        // share a single power call.
        const __m128 u = Simd::Select(lower, _mm_sub_ps(one, _mm_div_ps(x, c)),
                                      _mm_div_ps(_mm_sub_ps(x, c), oneMinusC));
        const __m128 w = _mm_sub_ps(one, Simd::PowOrZero(_mm_sub_ps(one, u), p));
        // In the lower half 1 - w is the power itself, which leaves pow(x / c, p) * c as in
        // CenteredPower.
        return Simd::Select(lower, _mm_mul_ps(_mm_sub_ps(one, w), c), _mm_add_ps(_mm_mul_ps(oneMinusC, w), c));
    });
}

// EnveloppeTime

float EnveloppeTimeMapping::NormalizedToMapped(float x) const
{
    if (x >= 1.0f)
        return 1.0f;
    // The negated test also sends NaN to 0, before it could be converted to a table index.
    if (!(x > 0.0f))
        return 0.0f;
    return InterpolateTable(kEnveloppeTimeTable, x);
}

float EnveloppeTimeMapping::MappedToNormalized(float v) const
{
    if (v >= 1.0f)
        return 1.0f;
    if (!(v > 0.0f))
        return 0.0f;
    // 0.05 is the knob width of one of the 20 segments and has to follow the table size.
    return LocateInTable(kEnveloppeTimeTable, v, 0.05f);
}

void EnveloppeTimeMapping::NormalizedToMappedBlock(float* values, uint32_t count) const
{
    ConvertEach(*this, values, count);
}

// MixerTime

float MixerTimeMapping::NormalizedToMapped(float x) const
{
    if (x >= 1.0f)
        return 1.0f;
    // An x of 0 passes on to the table, whose first point is 0; NaN and negative values stop here.
    if (!(x >= 0.0f))
        return 0.0f;
    return InterpolateTable(kMixerTimeTable, x);
}

float MixerTimeMapping::MappedToNormalized(float v) const
{
    if (v >= 1.0f)
        return 1.0f;
    if (!(v >= 0.0f))
        return 0.0f;
    return LocateInTable(kMixerTimeTable, v, 0.11111111f);
}

void MixerTimeMapping::NormalizedToMappedBlock(float* values, uint32_t count) const
{
    ConvertEach(*this, values, count);
}

// VuMeter

float VuMeterMapping::NormalizedToMapped(float x) const
{
    return x == 1.0f ? 1.0f : 0.0f;
}

float VuMeterMapping::MappedToNormalized(float v) const
{
    // level is the logarithm of b, so in effect -3 * v; b itself only chooses the line segment.
    const float b = std::pow(10.0f, -3.0f * v);
    const float level = std::log10(b);
    // Neighbouring segments meet at their thresholds, so the position does not jump: at level -1
    // this line and the next both give 0.5. A v of 0.5 has level -1.5 and gives 0.7; v = 1 has
    // level -3 and gives 0.95.
    if (b > 0.1f)
        return 1.0f - (0.5f * level + 1.0f);
    if (b > 0.031622775f)
        return 1.0f - (0.4f * level + 0.9f);
    if (b > 0.01f)
        return 1.0f - (0.3f * level + 0.75f);
    if (b > 0.0031622776f)
        return 1.0f - (0.15f * level + 0.45f);
    if (b > 0.001f)
        return 1.0f - (0.05f * level + 0.2f);
    if (b > 0.00031622776f)
        return 1.0f - (0.1f * level + 0.35f);
    // Reached from level -3.5 downwards, where the last segment has arrived at 1.
    return 1.0f;
}

void VuMeterMapping::NormalizedToMappedBlock(float* values, uint32_t count) const
{
    ConvertEach(*this, values, count);
}

// Harmonic

float HarmonicMapping::NormalizedToMapped(float x) const
{
    const float n = mHighestRatio;
    // The denominator runs linearly from n at x = 0 to 1 at the centre. With n = 4, x = 0.25 gives
    // 1 / 2.5 = 0.4, and the linear side gives 2.5 at x = 0.75.
    if (x < 0.5f)
        return 1.0f / ((1.0f - n) * 2.0f * x + n);
    if (x > 0.5f)
        return (2.0f * x - 1.0f) * (n - 1.0f) + 1.0f;
    return 1.0f;
}

float HarmonicMapping::MappedToNormalized(float v) const
{
    const float n = mHighestRatio;
    // With n = 4, v = 0.4 gives -1/6 * (2.5 - 4) = 0.25. For n above 1 a v of 0 gives minus
    // infinity, which PotardMapper clamps.
    if (v < 1.0f)
        return 0.5f / (1.0f - n) * (1.0f / v - n);
    if (v > 1.0f)
        return 0.5f / (n - 1.0f) * (v - 1.0f) + 0.5f;
    return 0.5f;
}

void HarmonicMapping::NormalizedToMappedBlock(float* values, uint32_t count) const
{
    const __m128 one = Splat(1.0f);
    const __m128 two = Splat(2.0f);
    const __m128 half = Splat(0.5f);
    const __m128 n = Splat(mHighestRatio);
    const __m128 oneMinusN = Splat(1.0f - mHighestRatio);
    const __m128 nMinusOne = Splat(mHighestRatio - 1.0f);
    Simd::ForEachGroup(values, count, [&](__m128 x) {
        // The centre needs no case of its own here: the linear side gives exactly 1 at x = 0.5.
        const __m128 lower = _mm_cmplt_ps(x, half);
        const __m128 reciprocal = _mm_div_ps(one, _mm_add_ps(_mm_mul_ps(_mm_mul_ps(oneMinusN, two), x), n));
        const __m128 linear = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(two, x), one), nMinusOne), one);
        return Simd::Select(lower, reciprocal, linear);
    });
}

// PiecewiseLinear

float PiecewiseLinearPotardMapping::NormalizedToMapped(float x) const
{
    const float a = mThreeQuarterValue;
    // The two lines meet at (0.75, a). With a = 0.5, x = 0.875 gives 0.125 * 4 * 0.5 + 0.5 = 0.75,
    // and x = 0.375 gives 0.25.
    if (x >= 0.75f)
        return (x - 0.75f) * 4.0f * (1.0f - a) + a;
    return x * 1.3333334f * a;
}

float PiecewiseLinearPotardMapping::MappedToNormalized(float v) const
{
    const float a = mThreeQuarterValue;
    const float x = v >= a ? (v - a) / (1.0f - a) * 0.25f + 0.75f : v / a * 0.75f;
    // Values outside [0, 1] are limited to the knob's travel, and a NaN becomes 0 because it fails
    // the first comparison.
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}

void PiecewiseLinearPotardMapping::NormalizedToMappedBlock(float* values, uint32_t count) const
{
    ConvertEach(*this, values, count);
}

// Inverse

InversePotardMapping::InversePotardMapping(float low, float high)
{
    // A not-a-number bound counts as below 0.
    const bool bothAbove = low > 0.0f && high > 0.0f;
    const bool bothBelow = !(low >= 0.0f) && !(high >= 0.0f);
    if (!bothAbove && !bothBelow)
        THROW_CEXCEPTION("Inverse Mapping range should not cross 0 value");
    // Equal bounds would make the conversions divide by 0. A NaN bound fails this comparison too,
    // so it throws even when it passed the sign test.
    if (!(low < high))
        THROW_CEXCEPTION("Max value must be bigger than min value");
    mLow = low;
    mInvHigh = 1.0f / high;
    mHigh = high;
    mInvLow = 1.0f / low;
}

float InversePotardMapping::NormalizedToMapped(float x) const
{
    // The inner reciprocal is a plain value running from high at x = 0 to low at x = 1; the rest
    // scales it to [0, 1]. For the range 1 to 4, x = 0.5 gives 1 / 0.625 = 1.6, then 0.6 / 3 =
    // 0.2. Bounds of one sign keep the denominator away from 0.
    return (1.0f / ((mInvLow - mInvHigh) * x + mInvHigh) - mLow) / (mHigh - mLow);
}

float InversePotardMapping::MappedToNormalized(float v) const
{
    // Back from 0.2: the plain value is 1.6, and (0.625 - 0.25) / 0.75 = 0.5.
    return (1.0f / ((mHigh - mLow) * v + mLow) - mInvHigh) / (mInvLow - mInvHigh);
}

void InversePotardMapping::NormalizedToMappedBlock(float* values, uint32_t count) const
{
    ConvertEach(*this, values, count);
}

// SemiToneToFreq

SemiToneToFreqMapping::SemiToneToFreqMapping(float baseFrequency, float semitoneSpan)
    : mBaseFrequency(baseFrequency), mSemitoneSpan(semitoneSpan), mOneTwelfth(1.0f / 12.0f),
      mInvBaseFrequency(1.0f / baseFrequency), mInvSemitoneSpan(1.0f / semitoneSpan)
{
}

float SemiToneToFreqMapping::NormalizedToMapped(float x) const
{
    // Twelve semitones double the frequency: base 440, span 24 and x = 0.5 give 440 * 2 = 880.
    return std::pow(2.0f, x * mSemitoneSpan * mOneTwelfth) * mBaseFrequency;
}

float SemiToneToFreqMapping::MappedToNormalized(float v) const
{
    // For 880 the ratio 2 has log2 1, and 12 / 24 gives 0.5. With a positive base and span, a v of
    // 0 gives minus infinity, which is left to the caller to clamp.
    return mInvSemitoneSpan * 12.0f * std::log2(v * mInvBaseFrequency);
}

void SemiToneToFreqMapping::NormalizedToMappedBlock(float* values, uint32_t count) const
{
    ConvertEach(*this, values, count);
}
} // namespace MappingTools
