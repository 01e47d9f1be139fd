/*
 * Meters up to four channels at once, one per vector lane, in a recursion that runs sample by
 * sample. InitImpl derives the release constants from the sample rate, Process carries mLevels
 * from block to block, and ResetImpl drops them to zero; the parameters follow at the end of the
 * next Process.
 */
#include "engine/core/DigitalPPMN.h"

#include "basictools/PotardMappingSimd.h"

#include <emmintrin.h>
#include <utility>

namespace dsp
{
template <uint32_t Channels>
std::vector<std::string> DigitalPPMN<Channels>::LevelNames()
{
    std::vector<std::string> names;
    for (uint32_t c = 0; c < Channels; ++c)
        names.push_back("Level" + std::to_string(c + 1));
    return names;
}

template <uint32_t Channels>
DigitalPPMN<Channels>::DigitalPPMN(std::string name)
    : UnitModule(std::move(name), static_cast<int32_t>(Channels), 0, LevelNames())
{
}

template <uint32_t Channels>
void DigitalPPMN<Channels>::InitImpl(float sampleRate, int32_t)
{
    // At 48000 Hz k is about 0.0000282, so 81600 samples (1.7 s) of silence multiply a level by
    // about 0.1, which is the 20 dB.
    const __m128 k = _mm_set1_ps(kReleaseRate / sampleRate);
    const __m128 factor = MappingTools::Simd::Exp(_mm_sub_ps(_mm_setzero_ps(), k));
    _mm_store_ps(mReleaseStep, k);
    _mm_store_ps(mReleaseFactor, _mm_sub_ps(_mm_setzero_ps(), factor));
}

template <uint32_t Channels>
void DigitalPPMN<Channels>::ResetImpl(bool)
{
    _mm_store_ps(mLevels, _mm_setzero_ps());
}

template <uint32_t Channels>
bool DigitalPPMN<Channels>::UpdateParameters(const ProcessContext&)
{
    return true;
}

template <uint32_t Channels>
bool DigitalPPMN<Channels>::Process(const ProcessContext& context)
{
    // An input the context does not connect meters as silence.
    const float* inputs[4] = {nullptr, nullptr, nullptr, nullptr};
    for (uint32_t c = 0; c < Channels; ++c)
        if (c < context.mInputCount && context.mInputs != nullptr)
            inputs[c] = context.mInputs[c];

    const __m128 step = _mm_load_ps(mReleaseStep);
    const __m128 negatedFactor = _mm_load_ps(mReleaseFactor);
    const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 level = _mm_load_ps(mLevels);
    alignas(16) float lanes[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < context.mBlockSize; ++i)
    {
        for (uint32_t c = 0; c < Channels; ++c)
            lanes[c] = inputs[c] != nullptr ? inputs[c][i] : 0.0f;
        const __m128 x = _mm_and_ps(_mm_load_ps(lanes), magnitudeMask);
        // A sample above the level replaces it at once; otherwise the lane takes the release
        // branch, which pulls the level towards x, not towards zero.
        const __m128 attack = _mm_cmplt_ps(level, x);
        // x * k + level * e^-k, with the factor kept negated.
        const __m128 released = _mm_sub_ps(_mm_mul_ps(x, step), _mm_mul_ps(level, negatedFactor));
        level = _mm_or_ps(_mm_and_ps(attack, x), _mm_andnot_ps(attack, released));
    }
    _mm_store_ps(mLevels, level);

    // Only the published value is clipped: mLevels keeps a peak of 1.4, so the release starts from
    // there.
    for (uint32_t c = 0; c < Channels; ++c)
        mParameters[c].StoreNormalized(ClampNormalized(mLevels[c]));
    return true;
}

template class DigitalPPMN<2>;
} // namespace dsp
