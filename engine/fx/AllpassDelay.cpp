#include "engine/fx/AllpassDelay.h"

#include <limits>

namespace dsp
{
float AllpassDelay::ProcessModulated(float input, float offset)
{
    const float delay = mBaseDelay + offset;
    // Truncation toward zero; NaN and values outside the 32-bit range give the smallest integer.
    int32_t whole = std::numeric_limits<int32_t>::min();
    if (delay > -2147483648.0f && delay < 2147483648.0f)
        whole = static_cast<int32_t>(delay);

    float tap;
    if (whole < 1)
    {
        tap = ReadWhole(1);
    }
    else
    {
        // Taps beyond the line repeat the taps 1 to N; reduce first so wrapping costs one correction.
        const int32_t reduced = mSize > 0 && whole > mSize ? whole % mSize : whole;
        tap = ReadLinear(reduced, delay - static_cast<float>(whole));
    }

    const float inner = input - mCoefficient * tap;
    if (mSize > 0)
        Write(inner);
    return mCoefficient * inner + tap;
}
} // namespace dsp
