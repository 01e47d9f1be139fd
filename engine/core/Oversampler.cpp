/*
 * Changes the sample rate by a whole factor, using a cascade of second-order recursive filter
 * sections. Going up, each input sample is followed by zeros and the filter smooths the result;
 * going down, every sample is filtered and the first of each group is kept. The two directions
 * have separate states that persist between calls, so consecutive blocks join without a break. For
 * single samples, UpsampleSample fills mWork and DownsampleSample then filters what stands there,
 * so they are called in that order.
 */
#include "engine/core/Oversampler.h"

#include "engine/core/OversamplerWavefront.h"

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
    // Uses the limited factor, so a request for 40 runs at 32 and looks up the set for 32.
    SetCoefficients(FilterSetFor(mFactor));
}

// Takes the factor as given; the limit of 32 belongs to the other constructor.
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
    // Inserted zeros divide the mean level by the factor: x, 0, 0, 0 averages x / 4. Multiplying
    // by the factor makes up for that.
    mUpGain = static_cast<float>(mFactor) * coefficients.mGain;
    mLatency = coefficients.mLatency;

    mDenominators.reserve(mDenominators.size() + mSectionCount);
    mNumerators.reserve(mNumerators.size() + mSectionCount);
    mUpState.reserve(mUpState.size() + mSectionCount);
    mDownState.reserve(mDownState.size() + mSectionCount);
    // Denominators lie flat in pairs, so section 3 reads entries 6 and 7; each section has a
    // single numerator.
    for (uint32_t k = 0; k < mSectionCount; ++k)
    {
        mDenominators.push_back({coefficients.mDenominators[2 * k], coefficients.mDenominators[2 * k + 1]});
        mNumerators.push_back(coefficients.mNumerators[k]);
        mUpState.push_back({0.0f, 0.0f});
        mDownState.push_back({0.0f, 0.0f});
    }
}

// Each section is a transposed direct form II biquad whose outer numerator terms are 1, so only
// the middle one is stored. With no sections the input comes back unchanged.
inline float Oversampler::RunCascade(float x, State* state) const
{
    const float* numerators = mNumerators.data();
    const Denominator* denominators = mDenominators.data();
    for (uint32_t k = 0; k < mSectionCount; ++k)
    {
        State& s = state[k];
        const float y = x + s.s1;
        // Must come before the next line, because it needs the previous sample's s2.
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
        // The output must hold count * mFactor samples; widening to size_t keeps the offset from
        // overflowing 32 bits.
        float* group = output + static_cast<size_t>(i) * mFactor;
        for (uint32_t j = 0; j < mFactor; ++j)
            group[j] = RunCascade(j == 0 ? input[i] * mUpGain : 0.0f, state);
    }
}

void Oversampler::Downsample(const float* input, float* output, uint32_t count)
{
    // The wavefront path needs its exact section count; factor 0 stays on the plain loop, which
    // outputs the zero in work[0].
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
        // All samples of a group must run through the cascade even though one is kept, because the
        // recursive state depends on each of them.
        for (uint32_t j = 0; j < mFactor; ++j)
            work[j] = RunCascade(group[j] * mGain, state);
        output[i] = work[0];
    }
}

void Oversampler::DownsampleWavefront(const float* input, float* output, uint32_t count)
{
    // Both variants run the same body template with a different vector type, and the choice is
    // made on every call.
    if (dsp::cpu::UseWideKernels())
        DownsampleWavefrontWide(input, output, count);
    else
        DownsampleWavefrontBaseline(input, output, count);
}

void Oversampler::DownsampleWavefrontBaseline(const float* input, float* output, uint32_t count)
{
    NoProducer none;
    DownsampleWavefrontBody<WavefrontPairs>(input, output, count, none);
}

ZORVEK_WIDE_KERNEL void Oversampler::DownsampleWavefrontWide(const float* input, float* output, uint32_t count)
{
    NoProducer none;
    DownsampleWavefrontBody<WavefrontEights>(input, output, count, none);
}

void Oversampler::UpsampleSample(float x)
{
    State* state = mUpState.data();
    float* work = mWork.data();
    // Clears what the last DownsampleSample left behind, which would otherwise enter the
    // upsampling filter as input.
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
    // Resets the filter memory only; coefficients and mWork keep their contents.
    std::fill(mUpState.begin(), mUpState.end(), State {0.0f, 0.0f});
    std::fill(mDownState.begin(), mDownState.end(), State {0.0f, 0.0f});
}
} // namespace dsp
