/*
 * Draws a random key for each step in the sequence, scales it by the step's cached values and
 * sorts the step indices by descending key. Two walks over that order then hand out positions,
 * gated steps first. The results stay in the object's arrays until the next ranking.
 */
#include "engine/core/ArpSeqStepOrder.h"

#include "engine/core/XorShiftRandom.h"

#include <algorithm>
#include <cmath>

namespace Processor
{
void ArpSeqStepOrder::RankSteps(float length, const bool* gates, uint32_t& randomState, const StepCaches& caches)
{
    for (uint32_t i = 0; i < kStepCount; ++i)
    {
        // Resets all 64 entries, so that steps beyond the length keep -1 and sort behind keys of 0
        // or more.
        mStepOrder[i] = i;
        mStepKeys[i] = -1.0f;
    }
    uint32_t steps = 0;
    while (steps < kStepCount && static_cast<float>(steps) < length)
        ++steps;
    // Leaves the earlier positions and the random state as they were, and keeps a zero length from
    // the division below.
    if (steps == 0)
        return;

    uint32_t gated = 0;
    for (uint32_t i = 0; i < steps; ++i)
    {
        mStepGateFlags[i] = gates[i] ? 1 : 0;
        gated += gates[i] ? 1u : 0u;
    }
    for (uint32_t i = 0; i < steps; ++i)
        mStepKeys[i] = dsp::RandomUnit(randomState);
    for (uint32_t i = 0; i < steps; ++i)
    {
        float key = mStepKeys[i];
        if (caches.mVelocity[i] > 0.5f)
            key *= 1.5f;
        if (caches.mSlide[i] > 0.5f)
            key *= 4.0f;
        if (i == 0)
            key *= 3.0f;
        const float pitchValue = std::trunc(caches.mPitch[i]);
        // The bound keeps the cast within int32_t; NaN fails the comparison and becomes 0.
        const int32_t pitch = std::fabs(pitchValue) < 1.0e9f ? static_cast<int32_t>(pitchValue) : 0;
        // Pitch classes outside 0..11 wrap into the table.
        key *= static_cast<float>(caches.mNoteWeights[((pitch % 12) + 12) % 12]);
        if (pitch == 0)
            key *= 1.5f;
        mStepKeys[i] = key;
    }

    // Stable insertion sort by descending key: no temporary buffer on the audio thread.
    for (uint32_t i = 1; i < kStepCount; ++i)
    {
        const uint32_t index = mStepOrder[i];
        uint32_t j = i;
        // The strict comparison leaves equal keys in step order.
        while (j > 0 && mStepKeys[mStepOrder[j - 1]] < mStepKeys[index])
        {
            mStepOrder[j] = mStepOrder[j - 1];
            --j;
        }
        mStepOrder[j] = index;
    }

    const float s = 1.0f / length;
    float p = s;
    for (uint32_t rank = 0; rank < steps; ++rank)
    {
        const uint32_t step = mStepOrder[rank];
        if (mStepGateFlags[step] == 1)
        {
            mStepPositions[step] = p;
            p += s;
        }
    }
    // With length 8 and 3 gated steps, those get 0.125 to 0.375 and the others start at 0.5.
    p = static_cast<float>(gated) * s + s;
    for (uint32_t rank = 0; rank < steps; ++rank)
    {
        const uint32_t step = mStepOrder[rank];
        if (mStepGateFlags[step] == 0)
        {
            mStepPositions[step] = p;
            p += s;
        }
    }
}
} // namespace Processor
