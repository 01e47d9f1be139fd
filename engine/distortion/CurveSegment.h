#pragma once

// Exponential curve segments: the bent line between two points that the drive curves are built from
// (InterpolateCurve), and its antiderivative. All single precision.

#include "basictools/InterpolateCurve.h"

namespace dsp
{
// An antiderivative of the segment of InterpolateCurve for k other than 0, valid on the segment and
// without the clamp.
float IntegrateCurveSegment(float x0, float y0, float x1, float y1, float k, float x);
} // namespace dsp
