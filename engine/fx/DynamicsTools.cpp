/*
 * Turns smoothing times into one-pole coefficients, where a larger coefficient follows the input
 * faster and 1 reaches it in a single step.
 */
#include "engine/fx/DynamicsTools.h"

#include <cmath>

namespace dsp
{
float DynamicsTools::CoefficientForMs(float milliseconds, float sampleRate) noexcept
{
    if (!(milliseconds > 0.0f))
        return 1.0f;
    return 1.0f - std::exp(-1.0f / (milliseconds * 0.001f * sampleRate));
}

void DynamicsTools::SmootherFixed::Init(float sampleRate) noexcept
{
    mSampleRate = sampleRate;
    mCoefficient = mTime > 0.0f ? 1.0f - std::exp(-1.0f / (mTime * sampleRate)) : 1.0f;
    Clear();
}
} // namespace dsp
