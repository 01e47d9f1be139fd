#pragma once

#include "engine/core/DelayLineBase.h"

#include <cstdint>
#include <limits>

namespace dsp
{
// The all-pass step over any line: reads the line at `delay` samples (fractional delays interpolate
// linearly; below one sample, NaN or beyond the 32-bit range the newest sample is read), writes
// v = input - g tap and returns g v + tap. An unsized line is read as blank and not written.
inline float AllpassTap(const DelayLineBase<float>& line, float delay)
{
    // Truncation toward zero; NaN and values outside the 32-bit range give the smallest integer.
    int32_t whole = std::numeric_limits<int32_t>::min();
    if (delay > -2147483648.0f && delay < 2147483648.0f)
        whole = static_cast<int32_t>(delay);
    if (whole < 1)
        return line.ReadWhole(1);
    // Taps beyond the line repeat the taps 1 to N; reduce first so wrapping costs one correction.
    const int32_t reduced = line.mSize > 0 && whole > line.mSize ? whole % line.mSize : whole;
    return line.ReadLinear(reduced, delay - static_cast<float>(whole));
}

inline float AllpassWriteAndMix(DelayLineBase<float>& line, float g, float input, float tap)
{
    const float inner = input - g * tap;
    if (line.mSize > 0)
        line.Write(inner);
    return g * inner + tap;
}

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
