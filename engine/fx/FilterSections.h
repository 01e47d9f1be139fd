#pragma once

namespace dsp
{
// First- and second-order sections in transposed direct form II, single precision; the caller keeps the
// state (one value, or two).
struct FirstOrderSection
{
    float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;
};

struct SecondOrderSection
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

inline float RunFirstOrder(const FirstOrderSection& f, float& s, float x)
{
    const float y = f.b0 * x + s;
    s = f.b1 * x - f.a1 * y;
    return y;
}

inline float RunSecondOrder(const SecondOrderSection& f, float* s, float x)
{
    const float y = f.b0 * x + s[0];
    s[0] = f.b1 * x - f.a1 * y + s[1];
    s[1] = f.b2 * x - f.a2 * y;
    return y;
}
} // namespace dsp
