#pragma once

#include "engine/core/DelayLineBase.h"

#include <cstdint>

namespace dsp
{
// An all-pass element over a delay line: (g + z^-D) / (1 + g z^-D) with D = base delay + a per-sample
// offset. The owner sizes the line for its largest delay and sets the coefficient and the base delay;
// the integer and maximum delays are the owner's bookkeeping.
class AllpassDelay : public DelayLineBase<float>
{
public:
    // One step with the delay mBaseDelay + offset (fractional delays interpolate linearly; a delay
    // below one sample reads the previous step's value). Advances the line by one sample.
    float ProcessModulated(float input, float offset);

    float mCoefficient = 0.0f;
    int32_t mIntegerDelay = 0;
    float mBaseDelay = 0.0f;
    int32_t mMaxDelay = 0;
};
} // namespace dsp
