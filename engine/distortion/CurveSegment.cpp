#include "engine/distortion/CurveSegment.h"

#include <cmath>

namespace WrapperLib
{
float InterpolateCurve(float x0, float y0, float x1, float y1, float x, float k)
{
    if (x0 == x1)
        return (y0 + y1) * 0.5f;
    if (k == 0.0f)
        return (y1 - y0) / (x1 - x0) * (x - x0) + y0;
    if (k >= 1000.0f || k <= -1000.0f)
        return k > 0.0f ? y0 : y1;

    const float g = -std::fabs(k);
    const bool falling = k < 0.0f;
    const float start = falling ? y0 : y1;
    const float end = falling ? y1 : y0;
    const float t = falling ? x : x1 - x + x0;
    float y = start + (end - start) * std::expm1(g * (t - x0) / (x1 - x0)) / std::expm1(g);
    if (std::isnan(y))
        y = end;
    const float lo = start < end ? start : end;
    const float hi = start < end ? end : start;
    if (y < lo)
        y = lo;
    else if (y > hi)
        y = hi;
    return y;
}
} // namespace WrapperLib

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
    const float v = x1 - x + x0;
    const float g = -k;
    const float a = (y0 - y1) / std::expm1(g);
    return -(a * (std::exp(g * (v - x0) / length) * length / g - v) + y1 * v);
}
} // namespace dsp
