/*
 * Evaluates a sine of a phase counted in turns and smooths the jumps that hard sync puts into it.
 * Render first fills the whole output with plain sines, in groups of eight, then four, then one,
 * and returns there unless anti-aliasing, slave mode, sync flags and increments are all present. A
 * second pass then adds corrections to samples near a reset. That pass relies on the sine and
 * cosine of the reset phase held by UpdateOwnParameters, and on the values predicted before a
 * reset being latched at its flag for the samples after it.
 */
#include "engine/voice/PolyBlepSine.h"

#include "engine/core/SinCosPolynomial.h"
#include "engine/core/WideKernels.h"
#include "engine/voice/PolyBlepResidual.h"

#include <cmath>
#include <cstdint>
#include <immintrin.h>

namespace dsp
{
namespace
{
constexpr float kTwoPi = 6.2831855f;
// Half of kTwoPi: the sine's slope per sample is 2 pi cos times the increment, and the corner
// correction takes half the slope jump.
constexpr float kPi = 3.14159265f;

// Octant j (even, after rounding odd octants up) and the reduced argument.
int32_t Reduce(float x, float& reduced) noexcept
{
    // Expects a finite x that is not negative; both callers check for non-finite input and strip
    // the sign first, because the cast truncates toward zero.
    auto j = static_cast<int32_t>(sincospoly::kFourOverPi * x);
    float y = static_cast<float>(j);
    if ((j & 1) != 0)
    {
        // Rounding odd octants up centres the remainder on a multiple of pi/2, so it stays within
        // about pi/4 either side of zero, where the short polynomials hold. For x = 2.513 the
        // product is 3.2, j goes from 3 to 4 and the remainder is -0.628.
        j += 1;
        y += 1.0f;
    }
    reduced = sincospoly::ReduceByOctants(x, y);
    // Full turns drop out here, which leaves 0, 2, 4 or 6.
    return j & 7;
}
// SinePolynomialSin of kTwoPi x for four lanes, operation for operation: both kernels computed, each lane
// taking its own.
inline __m128 SinOfTurns4(__m128 phase) noexcept
{
    const __m128 signBit = _mm_set1_ps(-0.0f);
    const __m128 x = _mm_mul_ps(_mm_set1_ps(kTwoPi), phase);
    // False for infinity and for NaN, since an ordered comparison with NaN fails. The last line
    // uses this mask to turn such lanes into 0, the scalar result.
    const __m128 finite = _mm_cmplt_ps(_mm_andnot_ps(signBit, x), _mm_set1_ps(INFINITY));
    const __m128 negative = _mm_cmplt_ps(x, _mm_setzero_ps());
    // Flipping the sign bit only in negative lanes gives the magnitude; the sign comes back
    // through flip.
    const __m128 a = _mm_xor_ps(x, _mm_and_ps(negative, signBit));
    __m128i j = _mm_cvttps_epi32(_mm_mul_ps(_mm_set1_ps(sincospoly::kFourOverPi), a));
    const __m128i odd = _mm_and_si128(j, _mm_set1_epi32(1));
    __m128 y = _mm_cvtepi32_ps(j);
    j = _mm_add_epi32(j, odd);
    // The all-ones mask of an odd lane keeps the bits of 1.0f and an even lane gets 0, so y stays
    // equal to the rounded j.
    y = _mm_add_ps(y, _mm_and_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(odd, _mm_set1_epi32(1))), _mm_set1_ps(1.0f)));
    // The multiple of pi/4 is taken off in three pieces, one after the other. Folding them into
    // one constant would lose the low bits of the remainder when y is large.
    const __m128 r = _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(a, _mm_mul_ps(y, _mm_set1_ps(sincospoly::kQuarterPi1))),
                                           _mm_mul_ps(y, _mm_set1_ps(sincospoly::kQuarterPi2))),
                                _mm_mul_ps(y, _mm_set1_ps(sincospoly::kQuarterPi3)));
    j = _mm_and_si128(j, _mm_set1_epi32(7));
    // Lanes in the second half turn, where the sine is the negated first half; taking 4 off lets
    // both halves share one kernel choice.
    const __m128i upper = _mm_cmpgt_epi32(j, _mm_set1_epi32(3));
    j = _mm_sub_epi32(j, _mm_and_si128(upper, _mm_set1_epi32(4)));
    const __m128 z = _mm_mul_ps(r, r);
    // Odd polynomial in r, evaluated from the highest power down: r - r^3/6 + r^5/120 and so on,
    // with fitted coefficients.
    const __m128 sinKernel = _mm_add_ps(
        _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(-1.9515295891e-4f), z),
                                                               _mm_set1_ps(8.3321608736e-3f)),
                                                    z),
                                         _mm_set1_ps(1.6666654611e-1f)),
                              z),
                   r),
        r);
    // Even polynomial in r: 1 - z/2 plus z squared times the fitted tail.
    const __m128 cosKernel = _mm_add_ps(
        _mm_sub_ps(
            _mm_mul_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(_mm_set1_ps(2.443315711809948e-5f), z),
                                                                   _mm_set1_ps(1.388731625493765e-3f)),
                                                        z),
                                             _mm_set1_ps(4.166664568298827e-2f)),
                                  z),
                       z),
            _mm_mul_ps(_mm_set1_ps(0.5f), z)),
        _mm_set1_ps(1.0f));
    // After rounding, j = 2 means a quarter turn away from zero, where sin(pi/2 + r) equals
    // cos(r).
    const __m128 useCos = _mm_castsi128_ps(
        _mm_or_si128(_mm_cmpeq_epi32(j, _mm_set1_epi32(1)), _mm_cmpeq_epi32(j, _mm_set1_epi32(2))));
    const __m128 kernel = _mm_or_ps(_mm_and_ps(useCos, cosKernel), _mm_andnot_ps(useCos, sinKernel));
    // A negative input and the second half turn each negate the result, so together they cancel.
    // Phase -0.7 gives a = 4.398, j = 6 and r = -0.314: both masks are set and the result stays
    // +0.951.
    const __m128 flip = _mm_xor_ps(negative, _mm_castsi128_ps(upper));
    const __m128 result = _mm_xor_ps(kernel, _mm_and_ps(flip, signBit));
    return _mm_and_ps(finite, result);
}

// SinOfTurns4 eight lanes at a time, the same operations lane by lane.
ZORVEK_WIDE_KERNEL inline __m256 SinOfTurns8(__m256 phase) noexcept
{
    const __m256 signBit = _mm256_set1_ps(-0.0f);
    const __m256 x = _mm256_mul_ps(_mm256_set1_ps(kTwoPi), phase);
    // The ordered, quiet predicate makes NaN lanes compare false, as in the four-lane version.
    const __m256 finite = _mm256_cmp_ps(_mm256_andnot_ps(signBit, x), _mm256_set1_ps(INFINITY), _CMP_LT_OQ);
    const __m256 negative = _mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_LT_OQ);
    const __m256 a = _mm256_xor_ps(x, _mm256_and_ps(negative, signBit));
    __m256i j = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_set1_ps(sincospoly::kFourOverPi), a));
    const __m256i odd = _mm256_and_si256(j, _mm256_set1_epi32(1));
    __m256 y = _mm256_cvtepi32_ps(j);
    j = _mm256_add_epi32(j, odd);
    y = _mm256_add_ps(
        y, _mm256_and_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(odd, _mm256_set1_epi32(1))), _mm256_set1_ps(1.0f)));
    // Keep this split and its order in step with SinOfTurns4; a different rounding here would make
    // the output depend on which path computed a sample.
    const __m256 r = _mm256_sub_ps(
        _mm256_sub_ps(_mm256_sub_ps(a, _mm256_mul_ps(y, _mm256_set1_ps(sincospoly::kQuarterPi1))),
                      _mm256_mul_ps(y, _mm256_set1_ps(sincospoly::kQuarterPi2))),
        _mm256_mul_ps(y, _mm256_set1_ps(sincospoly::kQuarterPi3)));
    j = _mm256_and_si256(j, _mm256_set1_epi32(7));
    const __m256i upper = _mm256_cmpgt_epi32(j, _mm256_set1_epi32(3));
    j = _mm256_sub_epi32(j, _mm256_and_si256(upper, _mm256_set1_epi32(4)));
    const __m256 z = _mm256_mul_ps(r, r);
    const __m256 sinKernel = _mm256_add_ps(
        _mm256_mul_ps(
            _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(-1.9515295891e-4f), z),
                                                                    _mm256_set1_ps(8.3321608736e-3f)),
                                                      z),
                                        _mm256_set1_ps(1.6666654611e-1f)),
                          z),
            r),
        r);
    const __m256 cosKernel = _mm256_add_ps(
        _mm256_sub_ps(
            _mm256_mul_ps(
                _mm256_mul_ps(
                    _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(2.443315711809948e-5f), z),
                                                              _mm256_set1_ps(1.388731625493765e-3f)),
                                                z),
                                  _mm256_set1_ps(4.166664568298827e-2f)),
                    z),
                z),
            _mm256_mul_ps(_mm256_set1_ps(0.5f), z)),
        _mm256_set1_ps(1.0f));
    const __m256 useCos = _mm256_castsi256_ps(
        _mm256_or_si256(_mm256_cmpeq_epi32(j, _mm256_set1_epi32(1)), _mm256_cmpeq_epi32(j, _mm256_set1_epi32(2))));
    const __m256 kernel = _mm256_or_ps(_mm256_and_ps(useCos, cosKernel), _mm256_andnot_ps(useCos, sinKernel));
    const __m256 flip = _mm256_xor_ps(negative, _mm256_castsi256_ps(upper));
    const __m256 result = _mm256_xor_ps(kernel, _mm256_and_ps(flip, signBit));
    return _mm256_and_ps(finite, result);
}

// The block's sines eight at a time; returns the samples done.
ZORVEK_WIDE_KERNEL uint32_t SinOfTurnsWide(const float* phase, float* out, uint32_t n) noexcept
{
    uint32_t i = 0;
    // Stops at the last full group of eight, so nothing past n is read or written. The unaligned
    // load and store put no alignment demand on the buffers.
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(out + i, SinOfTurns8(_mm256_loadu_ps(phase + i)));
    return i;
}
} // namespace

float SinePolynomialSin(float x) noexcept
{
    // Tested before anything else because casting NaN or infinity to an integer is undefined.
    if (!std::isfinite(x))
        return 0.0f;
    float sign = 1.0f;
    if (x < 0.0f)
    {
        x = -x;
        sign = -1.0f;
    }
    float r;
    int32_t j = Reduce(x, r);
    if (j > 3)
    {
        sign = -sign;
        j -= 4;
    }
    const float z = r * r;
    // x = 1.885 reduces to j = 2 and r = 0.314, so the cosine kernel supplies sin(x) = 0.951.
    const float y = (j == 1 || j == 2) ? sincospoly::CosKernel(z) : sincospoly::SinKernel(r, z);
    return sign < 0.0f ? -y : y;
}

float SinePolynomialCos(float x) noexcept
{
    // Non-finite input gives the cosine of angle 0, matching the 0 that SinePolynomialSin returns.
    if (!std::isfinite(x))
        return 1.0f;
    // The cosine is even, so the sign is dropped and not remembered.
    if (x < 0.0f)
        x = -x;
    float r;
    int32_t j = Reduce(x, r);
    float sign = 1.0f;
    if (j > 3)
    {
        j -= 4;
        sign = -sign;
    }
    // cos(pi/2 + r) is -sin(r), so the second quarter negates once more. In the fourth quarter the
    // two negations cancel; x = 1.885 ends as -sin(0.314) = -0.309.
    if (j > 1)
        sign = -sign;
    const float z = r * r;
    const float y = (j == 1 || j == 2) ? sincospoly::SinKernel(r, z) : sincospoly::CosKernel(z);
    return sign < 0.0f ? -y : y;
}

template <uint32_t Channels>
PolyBlepSineBase<Channels>::PolyBlepSineBase(std::string name)
    : PolyBlepOscillator(std::move(name), 5, kParameterCount, "On", true)
{
    AddParameter(ModuleParameter("FMOn"));
}

template <uint32_t Channels>
void PolyBlepSineBase<Channels>::InitImpl(float, int32_t)
{
}

// Expected and latched values start at the reset phase's own values, so a correction made before
// the first prediction sees a jump of zero.
template <uint32_t Channels>
void PolyBlepSineBase<Channels>::ResetImpl(bool)
{
    mExpectedSin = mSinPhase0;
    mExpectedCos = mCosPhase0;
    mLatchedSin = mSinPhase0;
    mLatchedCos = mCosPhase0;
}

template <uint32_t Channels>
void PolyBlepSineBase<Channels>::UpdateOwnParameters()
{
    if (IsDirty(kHSPhase0))
    {
        // Caching both values here spares Render the trigonometry for the landing side of each
        // reset. A reset phase of 0.25 gives a sine of about 1 and a cosine of about 0.
        const float x = kTwoPi * WrapPhase(ClampNormalized(mParameters[kHSPhase0].GetPlain()));
        mSinPhase0 = SinePolynomialSin(x);
        mCosPhase0 = SinePolynomialCos(x);
    }
}

template <uint32_t Channels>
void PolyBlepSineBase<Channels>::Render(const ProcessContext& context, const float* phase, float* out)
{
    const uint32_t n = context.mBlockSize;
    // With n = 29 the wide kernel does 24 samples, the four-lane loop continues to 28 and the
    // scalar loop does the last one.
    uint32_t i = dsp::cpu::UseWideKernels() ? SinOfTurnsWide(phase, out, n) : 0u;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(out + i, SinOfTurns4(_mm_loadu_ps(phase + i)));
    for (; i < n; ++i)
        out[i] = SinePolynomialSin(kTwoPi * phase[i]);

    const float* const increment = InputOrNull(context, 1);
    const float* const syncFlags = InputOrNull(context, 2);
    if (!mAA || !mSlave || syncFlags == nullptr || increment == nullptr)
        return;

    // Sync corrections: half the value jump with the step residual, half the slope jump with the
    // corner residual, on both sides of each reset.
    const float* const toSync = InputOrNull(context, 3);
    const float* const sinceSync = InputOrNull(context, 4);
    for (uint32_t i = 0; i < n; ++i)
    {
        // Without FM the block's first increment serves all its samples.
        const float delta = mFM ? increment[i] : increment[0];
        const float absDelta = std::fabs(delta);
        // Latching must come before the prediction below overwrites the expected values for a
        // following reset, and before the zero-increment skip, or a flag on a standing phase would
        // be lost.
        if (syncFlags[i] != 0.0f)
        {
            mLatchedSin = mExpectedSin;
            mLatchedCos = mExpectedCos;
        }
        if (absDelta <= 0.0f)
            continue;
        float y = out[i];
        const float before = toSync != nullptr ? toSync[i] : kPolyBlepNoEvent;
        const float after = sinceSync != nullptr ? sinceSync[i] : kPolyBlepNoEvent;
        // The correction reaches two samples to either side of a reset; a distance of 2 or more
        // leaves the sample alone.
        if (before < 2.0f)
        {
            // Extrapolates to the phase the oscillator would have reached at the reset: 0.9 with
            // increment 0.1 and 0.5 samples to go gives 0.95. Against a reset phase of 0 the
            // halved value jump is then about -0.155 and the halved slope jump about -0.015.
            const float x = kTwoPi * WrapPhase(phase[i] + before * delta);
            mExpectedSin = SinePolynomialSin(x);
            mExpectedCos = SinePolynomialCos(x);
            const float valueJump = 0.5f * (mExpectedSin - mSinPhase0);
            const float slopeJump = kPi * (mExpectedCos - mCosPhase0) * absDelta;
            y += valueJump * PolyBlepResidual(before) - slopeJump * PolyBlepIntegratedResidual(before);
        }
        if (after < 2.0f)
        {
            const float valueJump = 0.5f * (mLatchedSin - mSinPhase0);
            const float slopeJump = kPi * (mLatchedCos - mCosPhase0) * absDelta;
            // The value term changes sign across the reset while the slope term keeps its sign,
            // hence the different grouping from the branch above.
            y -= valueJump * PolyBlepResidual(after) + slopeJump * PolyBlepIntegratedResidual(after);
        }
        out[i] = y;
    }
}

// The header declares this instantiation extern, so its code has to be emitted here for other
// users to link.
template class PolyBlepSineBase<1>;
} // namespace dsp
