#pragma once

// Curve shapes of one function-generator segment from (x0, y0) to (x1, y1), evaluated at x with
// tension t in -1000 .. 1000.

namespace dsp
{
// Exponential family: t = 0 is the straight line; t >= 1000 holds y0 to the end, t <= -1000 jumps
// to y1 at once; otherwise expm1-shaped, clamped between y0 and y1.
float ExponentialSegment(float x0, float y0, float x1, float y1, float x, float t) noexcept;

// Raised-cosine family: t = 0 is (1 - cos(pi s)) / 2 between the points; positive tensions sharpen
// the rise towards the end, negative ones towards the start.
float RaisedCosineSegment(float x0, float y0, float x1, float y1, float x, float t) noexcept;
} // namespace dsp
