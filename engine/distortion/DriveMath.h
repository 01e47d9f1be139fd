#pragma once

// Single-precision logarithms of the drive models, per sample, each written exactly as its formula
// reads (the exponential is CephesExp of the block helpers).

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace dsp
{
namespace drivemath
{
// ln x for x > 0; inputs below the smallest normal float are raised to it.
inline float CephesLn(float x) noexcept
{
    if (x < std::numeric_limits<float>::min())
        x = std::numeric_limits<float>::min();
    const auto bits = std::bit_cast<uint32_t>(x);
    auto e = static_cast<int32_t>((bits >> 23) & 0xFFu) - 126;
    float m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F000000u); // [0.5, 1)
    float t;
    if (m < 0.707106781186547524f)
    {
        e -= 1;
        t = m + m - 1.0f;
    }
    else
    {
        t = m - 1.0f;
    }
    const float fe = static_cast<float>(e);
    const float t2 = t * t;
    float p = 0.070376836f * t - 0.1151461f;
    p = p * t + 0.116769984f;
    p = p * t - 0.12420141f;
    p = p * t + 0.14249323f;
    p = p * t - 0.16668057f;
    p = p * t + 0.20000714f;
    p = p * t - 0.24999994f;
    p = p * t + 0.3333333f;
    float y = t * t2 * p;
    y += -0.00021219444f * fe;
    y += -0.5f * t2;
    return t + y + 0.693359375f * fe;
}

// log2 x for x > 0: rational on the mantissa m in [0.5, 1), from the bit pattern read as an integer.
inline float RationalLog2(float x) noexcept
{
    const auto bits = std::bit_cast<uint32_t>(x);
    const float m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F000000u);
    const float y = static_cast<float>(bits) * 1.1920929e-7f;
    return y - 124.22552f - 1.4980303f * m - 1.72588f / (0.35208872f + m);
}

// log2 x for x > 0: cubic on the mantissa m in [1, 2) plus the unbiased exponent e.
inline float CubicLog2(float x) noexcept
{
    const auto bits = std::bit_cast<uint32_t>(x);
    const auto e = static_cast<float>(static_cast<int32_t>((bits >> 23) & 0xFFu) - 127);
    const float m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u);
    return ((m * 0.16404256f - 1.0988653f) * m + 3.148298f) * m + (e - 2.2134752f);
}
} // namespace drivemath
} // namespace dsp
