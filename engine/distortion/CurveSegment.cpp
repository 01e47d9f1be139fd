/*
 * Evaluates the closed-form integral of an exponential segment, with k = 0 excluded because it
 * divides by k.
 */
#include "engine/distortion/CurveSegment.h"

#include <cmath>

namespace dsp
{
float IntegrateCurveSegment(float x0, float y0, float x1, float y1, float k, float x)
{
    const float length = x1 - x0;
    if (k < 0.0f)
    {
        const float a = (y1 - y0) / std::expm1(k);
        return a * (std::exp(k * (x - x0) / length) * length / k - x) + y0 * x;
    }
    // Positive k is mirrored, so the exponent stays at or below zero; dv/dx = -1 gives the leading
    // minus.
    const float v = x1 - x + x0;
    const float g = -k;
    const float a = (y0 - y1) / std::expm1(g);
    return -(a * (std::exp(g * (v - x0) / length) * length / g - v) + y1 * v);
}
} // namespace dsp
