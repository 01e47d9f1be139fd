/*
 * Computes single segment shapes as pure functions: x becomes a fraction of the segment's width,
 * tension bends it, and the result blends y0 and y1.
 */
#include "engine/core/FunctionSegments.h"

#include <cmath>

namespace dsp
{
namespace
{
// cos(sqrt(p)) by a rational approximation, p in 0 .. pi^2.
float CosOfSqrt(float p) noexcept
{
    const float numerator = 39251520.0f - ((14615.0f * p - 1075032.0f) * p + 18471600.0f) * p;
    const float denominator = ((127.0f * p + 16632.0f) * p + 1154160.0f) * p + 39251520.0f;
    return numerator / denominator;
}
} // namespace

float ExponentialSegment(float x0, float y0, float x1, float y1, float x, float t) noexcept
{
    if (x0 == x1)
        return (y0 + y1) * 0.5f;
    // The expm1 quotients below would be 0 / 0 at zero tension.
    if (t == 0.0f)
        return (y1 - y0) / (x1 - x0) * (x - x0) + y0;
    if (t >= 1000.0f || t <= -1000.0f)
        return t > 0.0f ? y0 : y1;
    const double s = (static_cast<double>(x) - x0) / (static_cast<double>(x1) - x0);
    const double td = t;
    double v;
    // Within the segment, each branch keeps the expm1 arguments at or below 0, so a tension near
    // 1000 cannot overflow. Halfway from 0 to 1, t = 2 gives about 0.27 and t = -2 about 0.73.
    if (t < 0.0f)
        v = y0 + (static_cast<double>(y1) - y0) * std::expm1(s * td) / std::expm1(td);
    else
        v = y1 + (static_cast<double>(y0) - y1) * std::expm1((1.0 - s) * -td) / std::expm1(-td);
    if (std::isnan(v))
        return t < 0.0f ? y1 : y0;
    const double lower = y0 < y1 ? y0 : y1;
    const double upper = y0 < y1 ? y1 : y0;
    if (v < lower)
        v = lower;
    else if (v > upper)
        v = upper;
    return static_cast<float>(v);
}

float RaisedCosineSegment(float x0, float y0, float x1, float y1, float x, float t) noexcept
{
    // Needs x0 != x1, which Evaluate checks before the call.
    const float s = (x - x0) / (x1 - x0);
    float g;
    if (t >= 0.0f)
    {
        const float h = (std::exp(0.0015f * t) - 1.0f) * 1000.0f * 0.28721693f;
        const float p = std::pow(s, 2.0f * h + 2.0f) * 9.869605f;
        g = (1.0f - CosOfSqrt(p)) * 0.5f;
    }
    else
    {
        const float h = (std::exp(-0.0015f * t) - 1.0f) * 1000.0f * 0.28721693f;
        const float p = std::pow(1.0f - s, 2.0f * h + 2.0f) * 9.869605f;
        g = 1.0f - (1.0f - CosOfSqrt(p)) * 0.5f;
    }
    // CosOfSqrt reaches about -1.00007 at the end of its range, which would carry g slightly past
    // 0 or 1.
    if (!(g >= 0.0f))
        g = 0.0f;
    else if (g > 1.0f)
        g = 1.0f;
    return (1.0f - g) * y0 + g * y1;
}
} // namespace dsp
