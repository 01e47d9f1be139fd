#pragma once

#include "engine/core/Smoother.h"

#include <cstdint>

namespace engine
{
// One gain to apply to a block, filled by the caller: settled and value from the smoother, and render
// pending set once per block, so that several calls within the block share one rendered ramp.
template <typename SmootherType>
struct CrossfadeGainState
{
    SmootherType* mSmoother = nullptr;
    float** mRampBuffer = nullptr; // the caller's block-sized buffer for the ramp
    bool mSettled = true;          // the smoother's current value equals its target
    float mValue = 1.0f;           // the gain when settled
    bool mRenderPending = true;    // the ramp of this block is not rendered yet

    // Settled and value from the smoother, render pending set: the start of a block.
    void Prepare(SmootherType& smoother, float** rampBuffer)
    {
        mSmoother = &smoother;
        mRampBuffer = rampBuffer;
        mSettled = smoother.IsSettled();
        mValue = static_cast<float>(smoother.GetCurrent());
        mRenderPending = true;
    }
};

// Multiplies both channels in place, four samples at a time (count a multiple of 4). Settled: a gain
// of exactly 1 (or NaN) leaves the block untouched, 0 fills it with zeros, anything else scales it.
// Moving: the smoother's block ramp is rendered once into the ramp buffer (advancing the smoother) and
// each sample is multiplied by it.
void ApplyCrossfadeGain(uint32_t count, float* left, float* right, CrossfadeGainState<dsp::SmootherSRL>& state);
void ApplyCrossfadeGain(uint32_t count, float* left, float* right, CrossfadeGainState<dsp::SmootherLPF>& state);
} // namespace engine
