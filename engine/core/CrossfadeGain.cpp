/*
 * Applies a crossfade gain to a stereo block through one template shared by both smoother types. A
 * settled state uses its constant gain, while a moving one multiplies by a ramp kept in the
 * caller's buffer.
 */
#include "engine/core/CrossfadeGain.h"

#include <cstring>

namespace engine
{
namespace
{
void Scale(uint32_t count, float* channel, float gain)
{
    if (channel == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
        channel[i] *= gain;
}

void Multiply(uint32_t count, float* channel, const float* ramp)
{
    if (channel == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
        channel[i] *= ramp[i];
}

template <typename SmootherType>
void Apply(uint32_t count, float* left, float* right, CrossfadeGainState<SmootherType>& state)
{
    // Drops the remainder: a count of 10 processes 8 samples and leaves the last 2 untouched.
    count &= ~3u;
    if (count == 0)
        return;
    if (state.mSettled)
    {
        const float gain = state.mValue;
        // Only NaN differs from itself.
        if (gain == 1.0f || gain != gain)
            return;
        if (gain == 0.0f)
        {
            if (left != nullptr)
                std::memset(left, 0, count * sizeof(float));
            if (right != nullptr)
                std::memset(right, 0, count * sizeof(float));
            return;
        }
        Scale(count, left, gain);
        Scale(count, right, gain);
        return;
    }
    if (state.mRampBuffer == nullptr || *state.mRampBuffer == nullptr)
        return;
    float* ramp = *state.mRampBuffer;
    // The first call in a block renders the ramp and clears the flag; later calls with the same
    // state reuse it. Their count must not exceed the first one's, and rendering again would
    // advance the smoother twice.
    if (state.mRenderPending)
    {
        if (state.mSmoother != nullptr)
            state.mSmoother->ProcessBlock(ramp, count);
        state.mRenderPending = false;
    }
    Multiply(count, left, ramp);
    Multiply(count, right, ramp);
}
} // namespace

void ApplyCrossfadeGain(uint32_t count, float* left, float* right, CrossfadeGainState<dsp::SmootherSRL>& state)
{
    Apply(count, left, right, state);
}

void ApplyCrossfadeGain(uint32_t count, float* left, float* right, CrossfadeGainState<dsp::SmootherLPF>& state)
{
    Apply(count, left, right, state);
}
} // namespace engine
