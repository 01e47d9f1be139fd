#pragma once

// Exponential curve segments: the bent line between two points that the drive curves are built from,
// and its antiderivative. All single precision.

namespace WrapperLib
{
// The value at x of the segment from (x0, y0) to (x1, y1) with curvature k: the straight line for
// k = 0, a step for |k| >= 1000 (y0 for k > 0, y1 for k < 0), the exponential bend otherwise (k < 0
// leaves y0 early, k > 0 hugs y0 and reaches y1 late). x0 = x1 gives the midpoint of y0 and y1.
// The result is limited to the span between y0 and y1.
float InterpolateCurve(float x0, float y0, float x1, float y1, float x, float k);
} // namespace WrapperLib

namespace dsp
{
// An antiderivative of the segment of InterpolateCurve for k other than 0, valid on the segment and
// without the clamp.
float IntegrateCurveSegment(float x0, float y0, float x1, float y1, float k, float x);
} // namespace dsp
