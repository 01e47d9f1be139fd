#pragma once

// The curved segment that value texts, drive curves and editors share. Single precision.

namespace WrapperLib
{
// The value at x of the segment from (x0, y0) to (x1, y1) with curvature curve: the straight line for
// curve = 0, a step for |curve| >= 1000 (y0 for curve > 0, y1 for curve < 0), the exponential bend
// otherwise (curve < 0 leaves y0 early, curve > 0 hugs y0 and reaches y1 late). x0 = x1 gives the
// midpoint of y0 and y1. The result is limited to the span between y0 and y1.
float InterpolateCurve(float x0, float y0, float x1, float y1, float x, float curve);
} // namespace WrapperLib
