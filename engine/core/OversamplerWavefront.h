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

// The cascade of RunCascade as a wavefront over two four-lane vectors: at step t, section k (lane k)
// filters high-rate sample t - k, so the eight sections run side by side with the same arithmetic
// per section and sample. Lanes outside the block (filling and draining) keep their states. Each high-rate
// sample is produced kProduceLead steps before the cascade reads it.
template <class Produce>
inline void Oversampler::DownsampleWavefrontBody(const float* input, float* output, uint32_t count, Produce& produce)
{
    constexpr int32_t kLast = static_cast<int32_t>(kWavefrontSections) - 1;
    alignas(16) float a1[kWavefrontSections];
    alignas(16) float a2[kWavefrontSections];
    alignas(16) float s1[kWavefrontSections];
    alignas(16) float s2[kWavefrontSections];
    for (uint32_t k = 0; k < kWavefrontSections; ++k)
    {
        a1[k] = mDenominators[k].a1;
        a2[k] = mDenominators[k].a2;
        s1[k] = mDownState[k].s1;
        s2[k] = mDownState[k].s2;
    }
    const __m128 n0 = _mm_loadu_ps(mNumerators.data());
    const __m128 n1 = _mm_loadu_ps(mNumerators.data() + 4);
    const __m128 a10 = _mm_load_ps(a1);
    const __m128 a11 = _mm_load_ps(a1 + 4);
    const __m128 a20 = _mm_load_ps(a2);
    const __m128 a21 = _mm_load_ps(a2 + 4);
    __m128 s10 = _mm_load_ps(s1);
    __m128 s11 = _mm_load_ps(s1 + 4);
    __m128 s20 = _mm_load_ps(s2);
    __m128 s21 = _mm_load_ps(s2 + 4);
    const __m128i lanes0 = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i lanes1 = _mm_setr_epi32(4, 5, 6, 7);

    const int32_t total = static_cast<int32_t>(count * mFactor);
    const float gain = mGain;
    float* work = mWork.data();
    uint32_t phase = 0;
    uint32_t written = 0;
    for (int32_t j = 0; j < total && j < kProduceLead; ++j)
        produce(static_cast<uint32_t>(j));
    __m128 x0 = _mm_set_ss(total > 0 ? input[0] * gain : 0.0f);
    __m128 x1 = _mm_setzero_ps();
    for (int32_t t = 0; t < total + kLast; ++t)
    {
        if (t + kProduceLead < total)
            produce(static_cast<uint32_t>(t + kProduceLead));
        const __m128 y0 = _mm_add_ps(x0, s10);
        const __m128 y1 = _mm_add_ps(x1, s11);
        const __m128 t10 = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(n0, x0), _mm_mul_ps(a10, y0)), s20);
        const __m128 t11 = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(n1, x1), _mm_mul_ps(a11, y1)), s21);
        const __m128 t20 = _mm_sub_ps(x0, _mm_mul_ps(a20, y0));
        const __m128 t21 = _mm_sub_ps(x1, _mm_mul_ps(a21, y1));
        if (t >= kLast && t < total)
        {
            s10 = t10;
            s11 = t11;
            s20 = t20;
            s21 = t21;
        }
        else
        {
            // Lane k holds sample t - k: it is live when 0 <= t - k < total.
            const __m128i step = _mm_set1_epi32(t);
            const __m128i sample0 = _mm_sub_epi32(step, lanes0);
            const __m128i sample1 = _mm_sub_epi32(step, lanes1);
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
        if (t >= kLast)
        {
            const float y = _mm_cvtss_f32(_mm_shuffle_ps(y1, y1, _MM_SHUFFLE(3, 3, 3, 3)));
            work[phase] = y;
            if (phase == 0)
                output[written++] = y;
            phase = phase + 1 == mFactor ? 0 : phase + 1;
        }
        // Each section's output moves one lane up; lane 0 takes the next input sample.
        const float next = t + 1 < total ? input[t + 1] * gain : 0.0f;
        x1 = _mm_move_ss(_mm_shuffle_ps(y1, y1, _MM_SHUFFLE(2, 1, 0, 0)),
                         _mm_shuffle_ps(y0, y0, _MM_SHUFFLE(3, 3, 3, 3)));
        x0 = _mm_move_ss(_mm_shuffle_ps(y0, y0, _MM_SHUFFLE(2, 1, 0, 0)), _mm_set_ss(next));
    }
    _mm_store_ps(s1, s10);
    _mm_store_ps(s1 + 4, s11);
    _mm_store_ps(s2, s20);
    _mm_store_ps(s2 + 4, s21);
    for (uint32_t k = 0; k < kWavefrontSections; ++k)
        mDownState[k] = {s1[k], s2[k]};
}

template <class Produce>
inline void Oversampler::DownsampleProducing(float* input, float* output, uint32_t count, Produce& produce)
{
    if (mSectionCount == kWavefrontSections && mFactor > 0)
    {
        DownsampleWavefrontBody(input, output, count, produce);
        return;
    }
    const uint32_t total = count * mFactor;
    for (uint32_t j = 0; j < total; ++j)
        produce(j);
    Downsample(input, output, count);
}
} // namespace dsp
