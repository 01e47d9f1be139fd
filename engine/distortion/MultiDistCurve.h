#pragma once

// The sixteen static transfer curves of the multi-curve drive and their antiderivatives, used for
// first-order antiderivative anti-aliasing. All single precision.

#include <cstdint>

namespace dsp
{
class MultiDistCurve
{
public:
    static constexpr int kCurveCount = 16;

    // f_c(x); curves outside 0..15 give x.
    static float Evaluate(int curve, float x);
    // f_c at the midpoint of two nearly equal samples (curve 8 writes its step rule differently there).
    static float EvaluateMidpoint(int curve, float m);

    // Shapes count samples in place with f_c.
    static void ShapeBlock(int curve, float* samples, uint32_t count);
    // Shapes count samples in place with the antiderivative difference quotient, carrying the previous
    // input and its integral from call to call. Curve 7's input is limited to +/-124.75.
    static void ShapeBlockAntiAliased(int curve, float* samples, uint32_t count, float& previousInput,
                                      float& previousIntegral);
};

class MultiDistCurveIntegral
{
public:
    // F_c(x): continuous with F_c' = f_c. Curves outside 0..15 give x^2 / 2.
    static float Evaluate(int curve, float x);
};
} // namespace dsp
