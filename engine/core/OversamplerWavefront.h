#pragma once

// The downsampler's eight-section cascade as a wavefront, with a producer of its input run in the same
// loop (Oversampler::DownsampleProducing). Included where a producer is instantiated.

#include "engine/core/Oversampler.h"

#include <emmintrin.h>

namespace dsp
{
struct Oversampler::NoProducer
{
    [[gnu::always_inline]] void operator()(uint32_t) const noexcept {}
};

// The eight sections' lanes of the wavefront below in two four-lane vectors (the baseline instruction set).
struct Oversampler::WavefrontPairs
{
    __m128 n0, n1, a10, a11, a20, a21, s10, s11, s20, s21, x0, x1;

    [[gnu::always_inline]] WavefrontPairs(const float* n, const float* a1, const float* a2, const float* s1,
                                          const float* s2, float first) noexcept
        : n0(_mm_loadu_ps(n)), n1(_mm_loadu_ps(n + 4)), a10(_mm_load_ps(a1)), a11(_mm_load_ps(a1 + 4)),
          a20(_mm_load_ps(a2)), a21(_mm_load_ps(a2 + 4)), s10(_mm_load_ps(s1)), s11(_mm_load_ps(s1 + 4)),
          s20(_mm_load_ps(s2)), s21(_mm_load_ps(s2 + 4)), x0(_mm_set_ss(first)), x1(_mm_setzero_ps())
    {
    }

    // One step: every lane filters its sample, the live lanes keep their new states; returns the last
    // section's output, and each section's output moves one lane up, lane 0 taking next.
    [[gnu::always_inline]] float Step(int32_t t, int32_t total, bool allLive, float next) noexcept
    {
        const __m128 y0 = _mm_add_ps(x0, s10);
        const __m128 y1 = _mm_add_ps(x1, s11);
        const __m128 t10 = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(n0, x0), _mm_mul_ps(a10, y0)), s20);
        const __m128 t11 = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(n1, x1), _mm_mul_ps(a11, y1)), s21);
        const __m128 t20 = _mm_sub_ps(x0, _mm_mul_ps(a20, y0));
        const __m128 t21 = _mm_sub_ps(x1, _mm_mul_ps(a21, y1));
        if (allLive)
        {
            s10 = t10;
            s11 = t11;
            s20 = t20;
            s21 = t21;
        }
        else
        {
            const __m128i step = _mm_set1_epi32(t);
            const __m128i sample0 = _mm_sub_epi32(step, _mm_setr_epi32(0, 1, 2, 3));
            const __m128i sample1 = _mm_sub_epi32(step, _mm_setr_epi32(4, 5, 6, 7));
            const __m128i end = _mm_set1_epi32(total);
            const __m128i minusOne = _mm_set1_epi32(-1);
            const __m128 live0 = _mm_castsi128_ps(
                _mm_and_si128(_mm_cmpgt_epi32(sample0, minusOne), _mm_cmplt_epi32(sample0, end)));
            const __m128 live1 = _mm_castsi128_ps(
                _mm_and_si128(_mm_cmpgt_epi32(sample1, minusOne), _mm_cmplt_epi32(sample1, end)));
            s10 = _mm_or_ps(_mm_and_ps(live0, t10), _mm_andnot_ps(live0, s10));
            s11 = _mm_or_ps(_mm_and_ps(live1, t11), _mm_andnot_ps(live1, s11));
            s20 = _mm_or_ps(_mm_and_ps(live0, t20), _mm_andnot_ps(live0, s20));
            s21 = _mm_or_ps(_mm_and_ps(live1, t21), _mm_andnot_ps(live1, s21));
        }
        x1 = _mm_move_ss(_mm_shuffle_ps(y1, y1, _MM_SHUFFLE(2, 1, 0, 0)),
                         _mm_shuffle_ps(y0, y0, _MM_SHUFFLE(3, 3, 3, 3)));
        x0 = _mm_move_ss(_mm_shuffle_ps(y0, y0, _MM_SHUFFLE(2, 1, 0, 0)), _mm_set_ss(next));
        return _mm_cvtss_f32(_mm_shuffle_ps(y1, y1, _MM_SHUFFLE(3, 3, 3, 3)));
    }

    [[gnu::always_inline]] void Store(float* s1, float* s2) const noexcept
    {
        _mm_store_ps(s1, s10);
        _mm_store_ps(s1 + 4, s11);
        _mm_store_ps(s2, s20);
        _mm_store_ps(s2 + 4, s21);
    }
};

// The same lanes in one eight-lane vector, for code compiled for the wider instruction set: the same
// operations per lane in half the instructions.
struct Oversampler::WavefrontEights
{
    using Lanes = float __attribute__((vector_size(32)));
    using Indices = int32_t __attribute__((vector_size(32)));
    Lanes n, a1, a2, s1, s2, x;

    [[gnu::always_inline]] WavefrontEights(const float* numerators, const float* a1s, const float* a2s,
                                           const float* s1s, const float* s2s, float first) noexcept
    {
        __builtin_memcpy(&n, numerators, sizeof(n));
        __builtin_memcpy(&a1, a1s, sizeof(a1));
        __builtin_memcpy(&a2, a2s, sizeof(a2));
        __builtin_memcpy(&s1, s1s, sizeof(s1));
        __builtin_memcpy(&s2, s2s, sizeof(s2));
        x = Lanes {};
        x[0] = first;
    }

    [[gnu::always_inline]] float Step(int32_t t, int32_t total, bool allLive, float next) noexcept
    {
        const Lanes y = x + s1;
        const Lanes t1 = (n * x - a1 * y) + s2;
        const Lanes t2 = x - a2 * y;
        if (allLive)
        {
            s1 = t1;
            s2 = t2;
        }
        else
        {
            const Indices sample = t - Indices {0, 1, 2, 3, 4, 5, 6, 7};
            const Indices live = (sample >= 0) & (sample < total);
            s1 = live ? t1 : s1;
            s2 = live ? t2 : s2;
        }
        x = __builtin_shuffle(y, Indices {0, 0, 1, 2, 3, 4, 5, 6});
        x[0] = next;
        return y[7];
    }

    [[gnu::always_inline]] void Store(float* s1s, float* s2s) const noexcept
    {
        __builtin_memcpy(s1s, &s1, sizeof(s1));
        __builtin_memcpy(s2s, &s2, sizeof(s2));
    }
};

// The cascade of RunCascade as a wavefront over eight lanes: at step t, section k (lane k) filters
// high-rate sample t - k, so the eight sections run side by side with the same arithmetic per section and
// sample. Lanes outside the block (filling and draining) keep their states. Each high-rate sample is
// produced kProduceLead steps before the cascade reads it.
template <class Wavefront, class Produce>
inline void Oversampler::DownsampleWavefrontBody(const float* input, float* output, uint32_t count, Produce& produce)
{
    constexpr int32_t kLast = static_cast<int32_t>(kWavefrontSections) - 1;
    alignas(32) float numerators[kWavefrontSections];
    alignas(32) float a1[kWavefrontSections];
    alignas(32) float a2[kWavefrontSections];
    alignas(32) float s1[kWavefrontSections];
    alignas(32) float s2[kWavefrontSections];
    for (uint32_t k = 0; k < kWavefrontSections; ++k)
    {
        numerators[k] = mNumerators[k];
        a1[k] = mDenominators[k].a1;
        a2[k] = mDenominators[k].a2;
        s1[k] = mDownState[k].s1;
        s2[k] = mDownState[k].s2;
    }

    const int32_t total = static_cast<int32_t>(count * mFactor);
    const float gain = mGain;
    float* work = mWork.data();
    uint32_t phase = 0;
    uint32_t written = 0;
    for (int32_t j = 0; j < total && j < kProduceLead; ++j)
        produce(static_cast<uint32_t>(j));
    Wavefront lanes(numerators, a1, a2, s1, s2, total > 0 ? input[0] * gain : 0.0f);
    for (int32_t t = 0; t < total + kLast; ++t)
    {
        if (t + kProduceLead < total)
            produce(static_cast<uint32_t>(t + kProduceLead));
        const float next = t + 1 < total ? input[t + 1] * gain : 0.0f;
        const float y = lanes.Step(t, total, t >= kLast && t < total, next);
        if (t >= kLast)
        {
            work[phase] = y;
            if (phase == 0)
                output[written++] = y;
            phase = phase + 1 == mFactor ? 0 : phase + 1;
        }
    }
    lanes.Store(s1, s2);
    for (uint32_t k = 0; k < kWavefrontSections; ++k)
        mDownState[k] = {s1[k], s2[k]};
}

template <bool kEights, class Produce>
inline void Oversampler::DownsampleProducing(float* input, float* output, uint32_t count, Produce& produce)
{
    if (mSectionCount == kWavefrontSections && mFactor > 0)
    {
        if constexpr (kEights)
            DownsampleWavefrontBody<WavefrontEights>(input, output, count, produce);
        else
            DownsampleWavefrontBody<WavefrontPairs>(input, output, count, produce);
        return;
    }
    const uint32_t total = count * mFactor;
    for (uint32_t j = 0; j < total; ++j)
        produce(j);
    Downsample(input, output, count);
}
} // namespace dsp
