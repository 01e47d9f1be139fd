#include "engine/core/Oversampler.h"

#include <algorithm>
#include <emmintrin.h>
#include <utility>

namespace dsp
{
namespace
{
constexpr uint32_t MaxFactor = 32;

const OversamplerCoefficients& FilterSetFor(uint32_t factor)
{
    const auto found = OversamplerFilterSets.find(factor);
    return found != OversamplerFilterSets.end() ? found->second : EmptyOversamplerFilterSet;
}
} // namespace

Oversampler::Oversampler(uint32_t factor) : mFactor(std::min(factor, MaxFactor))
{
    SetCoefficients(FilterSetFor(mFactor));
}

Oversampler::Oversampler(uint32_t factor, OversamplerCoefficients coefficients) : mFactor(factor)
{
    SetCoefficients(coefficients);
}

void Oversampler::SetCoefficients(const OversamplerCoefficients& coefficients)
{
    // At least one entry, so that the per-sample pair and Downsample never index past the buffer
    // of a factor-0 instance (which outputs silence).
    mWork.assign(std::max<uint32_t>(mFactor, 1), 0.0f);
    mSectionCount = coefficients.mSectionCount;
    mGain = coefficients.mGain;
    mUpGain = static_cast<float>(mFactor) * coefficients.mGain;
    mLatency = coefficients.mLatency;

    mDenominators.reserve(mDenominators.size() + mSectionCount);
    mNumerators.reserve(mNumerators.size() + mSectionCount);
    mUpState.reserve(mUpState.size() + mSectionCount);
    mDownState.reserve(mDownState.size() + mSectionCount);
    for (uint32_t k = 0; k < mSectionCount; ++k)
    {
        mDenominators.push_back({coefficients.mDenominators[2 * k], coefficients.mDenominators[2 * k + 1]});
        mNumerators.push_back(coefficients.mNumerators[k]);
        mUpState.push_back({0.0f, 0.0f});
        mDownState.push_back({0.0f, 0.0f});
    }
}

inline float Oversampler::RunCascade(float x, State* state) const
{
    const float* numerators = mNumerators.data();
    const Denominator* denominators = mDenominators.data();
    for (uint32_t k = 0; k < mSectionCount; ++k)
    {
        State& s = state[k];
        const float y = x + s.s1;
        s.s1 = (numerators[k] * x - denominators[k].a1 * y) + s.s2;
        s.s2 = x - denominators[k].a2 * y;
        x = y;
    }
    return x;
}

void Oversampler::Upsample(const float* input, float* output, uint32_t count)
{
    State* state = mUpState.data();
    for (uint32_t i = 0; i < count; ++i)
    {
        float* group = output + static_cast<size_t>(i) * mFactor;
        for (uint32_t j = 0; j < mFactor; ++j)
            group[j] = RunCascade(j == 0 ? input[i] * mUpGain : 0.0f, state);
    }
}

void Oversampler::Downsample(const float* input, float* output, uint32_t count)
{
    if (mSectionCount == kWavefrontSections && mFactor > 0)
    {
        DownsampleWavefront(input, output, count);
        return;
    }
    State* state = mDownState.data();
    float* work = mWork.data();
    for (uint32_t i = 0; i < count; ++i)
    {
        const float* group = input + static_cast<size_t>(i) * mFactor;
        for (uint32_t j = 0; j < mFactor; ++j)
            work[j] = RunCascade(group[j] * mGain, state);
        output[i] = work[0];
    }
}

// The cascade of RunCascade as a wavefront over two four-lane vectors: at step t, section k (lane k)
// filters high-rate sample t - k, so the eight sections run side by side with the same arithmetic
// per section and sample. Lanes outside the block (filling and draining) keep their states.
inline void Oversampler::DownsampleWavefrontBody(const float* input, float* output, uint32_t count)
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
    __m128 x0 = _mm_set_ss(total > 0 ? input[0] * gain : 0.0f);
    __m128 x1 = _mm_setzero_ps();
    for (int32_t t = 0; t < total + kLast; ++t)
    {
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

void Oversampler::DownsampleWavefront(const float* input, float* output, uint32_t count)
{
    if (dsp::cpu::UseWideKernels())
        DownsampleWavefrontWide(input, output, count);
    else
        DownsampleWavefrontBaseline(input, output, count);
}

void Oversampler::DownsampleWavefrontBaseline(const float* input, float* output, uint32_t count)
{
    DownsampleWavefrontBody(input, output, count);
}

ZORVEK_WIDE_KERNEL void Oversampler::DownsampleWavefrontWide(const float* input, float* output, uint32_t count)
{
    DownsampleWavefrontBody(input, output, count);
}

void Oversampler::UpsampleSample(float x)
{
    State* state = mUpState.data();
    float* work = mWork.data();
    std::fill(mWork.begin(), mWork.end(), 0.0f);
    work[0] = x * mUpGain;
    for (uint32_t j = 0; j < mFactor; ++j)
        work[j] = RunCascade(work[j], state);
    mCursor = 0;
}

float Oversampler::DownsampleSample()
{
    State* state = mDownState.data();
    float* work = mWork.data();
    for (uint32_t j = 0; j < mFactor; ++j)
        work[j] = RunCascade(work[j] * mGain, state);
    return work[0];
}

void Oversampler::Clear()
{
    std::fill(mUpState.begin(), mUpState.end(), State {0.0f, 0.0f});
    std::fill(mDownState.begin(), mDownState.end(), State {0.0f, 0.0f});
}
} // namespace dsp
