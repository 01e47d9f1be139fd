#include "engine/voice/PolyBlepSaw.h"

#include "engine/core/WideKernels.h"
#include "engine/voice/PolyBlepResidual.h"

#include <cmath>
#include <immintrin.h>

namespace dsp
{
namespace
{
// Wrap corrections of one sample: the downward jump of 2 at phase 1 -> 0.
float WrapCorrection(float phase, float absDelta) noexcept
{
    const float window = 2.0f * absDelta;
    float correction = 0.0f;
    if (1.0f - phase < window)
        correction += PolyBlepResidual((1.0f - phase) / absDelta);
    if (phase < window)
        correction -= PolyBlepResidual(phase / absDelta);
    return correction;
}

// One sample of the loop without sync at a fixed increment above 0.
inline float SawSample(float p, float absDelta) noexcept
{
    float y = 2.0f * p - 1.0f;
    y += WrapCorrection(p, absDelta);
    return y;
}

// The samples from i on where no wrap is near, four at a time: 2p - 1 (and the correction's + 0) without the
// branches; a group with a wrap near takes SawSample lane by lane. Returns the samples done.
inline uint32_t SawFour(const float* phase, float absDelta, float* out, uint32_t i, uint32_t n) noexcept
{
    const float window = 2.0f * absDelta;
    const __m128 w = _mm_set1_ps(window);
    for (; i + 4 <= n; i += 4)
    {
        const __m128 p = _mm_loadu_ps(phase + i);
        const __m128 nearWrap = _mm_or_ps(_mm_cmplt_ps(_mm_sub_ps(_mm_set1_ps(1.0f), p), w), _mm_cmplt_ps(p, w));
        if (_mm_movemask_ps(nearWrap) != 0)
        {
            for (uint32_t k = i; k < i + 4; ++k)
                out[k] = SawSample(phase[k], absDelta);
            continue;
        }
        const __m128 y = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(2.0f), p), _mm_set1_ps(1.0f));
        _mm_storeu_ps(out + i, _mm_add_ps(y, _mm_setzero_ps()));
    }
    return i;
}

// The same eight at a time.
ZORVEK_WIDE_KERNEL uint32_t SawEight(const float* phase, float absDelta, float* out, uint32_t n) noexcept
{
    const float window = 2.0f * absDelta;
    const __m256 w = _mm256_set1_ps(window);
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m256 p = _mm256_loadu_ps(phase + i);
        const __m256 nearWrap = _mm256_or_ps(_mm256_cmp_ps(_mm256_sub_ps(_mm256_set1_ps(1.0f), p), w, _CMP_LT_OQ),
                                             _mm256_cmp_ps(p, w, _CMP_LT_OQ));
        if (_mm256_movemask_ps(nearWrap) != 0)
        {
            for (uint32_t k = i; k < i + 8; ++k)
                out[k] = SawSample(phase[k], absDelta);
            continue;
        }
        const __m256 y = _mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(2.0f), p), _mm256_set1_ps(1.0f));
        _mm256_storeu_ps(out + i, _mm256_add_ps(y, _mm256_setzero_ps()));
    }
    return i;
}
} // namespace

template <uint32_t Channels>
PolyBlepSawBase<Channels>::PolyBlepSawBase(std::string name)
    : PolyBlepOscillator(std::move(name), 5, kParameterCount, "on", false)
{
    AddParameter(ModuleParameter("FMOn"));
}

template <uint32_t Channels>
void PolyBlepSawBase<Channels>::InitImpl(float, int32_t maximumBlockSize)
{
    mScratch.Allocate(maximumBlockSize);
}

template <uint32_t Channels>
void PolyBlepSawBase<Channels>::ResetImpl(bool)
{
    mScratch.Clear();
    mExpectedPhase = 0.0f;
    mLatchedPhase = 0.0f;
}

template <uint32_t Channels>
void PolyBlepSawBase<Channels>::UpdateOwnParameters()
{
    if (IsDirty(kHSPhase0))
        mHSPhase0 = WrapPhase(ClampNormalized(mParameters[kHSPhase0].GetPlain()));
}

template <uint32_t Channels>
void PolyBlepSawBase<Channels>::Render(const ProcessContext& context, const float* phase, float* out)
{
    const uint32_t n = context.mBlockSize;
    if (!mAA)
    {
        for (uint32_t i = 0; i < n; ++i)
            out[i] = 2.0f * phase[i] - 1.0f;
        return;
    }

    const float* const increment = InputOrNull(context, 1);
    const float* const syncFlags = InputOrNull(context, 2);
    if (mSlave && syncFlags != nullptr)
    {
        ProcessSynced(phase, increment, syncFlags, InputOrNull(context, 3), InputOrNull(context, 4), out, n);
        return;
    }

    if (increment == nullptr)
    {
        for (uint32_t i = 0; i < n; ++i)
            out[i] = 2.0f * phase[i] - 1.0f;
        return;
    }
    const float blockDelta = std::fabs(increment[0]);
    uint32_t i = 0;
    if (!mFM && blockDelta > 0.0f)
    {
        if (dsp::cpu::UseWideKernels())
            i = SawEight(phase, blockDelta, out, n);
        i = SawFour(phase, blockDelta, out, i, n);
    }
    for (; i < n; ++i)
    {
        const float absDelta = mFM ? std::fabs(increment[i]) : blockDelta;
        const float p = phase[i];
        float y = 2.0f * p - 1.0f;
        if (absDelta > 0.0f)
            y += WrapCorrection(p, absDelta);
        out[i] = y;
    }
}

// Wrap corrections as without sync, except where a reset falls within the same two samples; each
// reset is a jump of 2 (phase before - "HSPhase0"), corrected on the samples before it (predicted
// from the time to the sync) and after it (from the phase latched at the sync flag).
template <uint32_t Channels>
void PolyBlepSawBase<Channels>::ProcessSynced(const float* phase, const float* increment, const float* syncFlags,
                                              const float* toSync, const float* sinceSync, float* out, uint32_t n)
{
    const float h0 = mHSPhase0 >= 0.0f ? mHSPhase0 : 0.0f;
    const float blockDelta = increment != nullptr ? increment[0] : 0.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        const float delta = increment != nullptr && mFM ? increment[i] : blockDelta;
        const float absDelta = std::fabs(delta);
        const float p = phase[i];
        float y = 2.0f * p - 1.0f;
        if (syncFlags[i] != 0.0f)
            mLatchedPhase = mExpectedPhase;
        if (absDelta > 0.0f)
        {
            const float window = 2.0f * absDelta;
            const float before = toSync != nullptr ? toSync[i] : kPolyBlepNoEvent;
            const float after = sinceSync != nullptr ? sinceSync[i] : kPolyBlepNoEvent;
            const bool resetAhead = before < 2.0f;
            const bool resetBehind = after < 2.0f;

            // Wrap before the reset: only when it comes first.
            if (1.0f - p < window)
            {
                const float t = (1.0f - p) / absDelta;
                if (!resetAhead || t < before)
                    y += PolyBlepResidual(t);
            }
            // Wrap after the reset, or the wrap the ramp made without one.
            if (p < window)
            {
                const float t = p / absDelta;
                if (!resetBehind || t < after)
                    y -= PolyBlepResidual(t);
            }
            if (resetAhead)
            {
                mExpectedPhase = WrapPhase(p + before * delta);
                y += (mExpectedPhase - h0) * PolyBlepResidual(before);
            }
            if (resetBehind)
                y -= (mLatchedPhase - h0) * PolyBlepResidual(after);
        }
        out[i] = y > 1.0f ? 1.0f : (y < -1.0f ? -1.0f : y);
    }
}

template class PolyBlepSawBase<1>;
} // namespace dsp
