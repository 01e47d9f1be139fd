/*
 * Evaluates one segment, taking the cases that would divide by zero before the exponential
 * formula.
 */
#include "basictools/InterpolateCurve.h"

#include <cmath>

namespace WrapperLib
{
float InterpolateCurve(float x0, float y0, float x1, float y1, float x, float curve)
{
    if (x0 == x1)
        return (y0 + y1) * 0.5f;
    if (curve == 0.0f)
        return (y1 - y0) / (x1 - x0) * (x - x0) + y0;
    if (curve >= 1000.0f || curve <= -1000.0f)
        return curve > 0.0f ? y0 : y1;

    const float k = -std::fabs(curve);
    float start = y0;
    float end = y1;
    float t = x;
    // A positive curve is the negative one mirrored end for end: from (0, 0) to (1, 1) at x = 0.5,
    // curve -2 gives about 0.731 and curve 2 about 0.269.
    if (curve > 0.0f)
    {
        start = y1;
        end = y0;
        t = x1 - x + x0;
    }
    float y = start + (end - start) * std::expm1(k * (t - x0) / (x1 - x0)) / std::expm1(k);
    if (std::isnan(y))
        y = end;
    const float low = start < end ? start : end;
    const float high = start < end ? end : start;
    return y < low ? low : (y > high ? high : y);
}
} // namespace WrapperLib
