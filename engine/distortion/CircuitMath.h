#pragma once

// Fast single-precision functions of the transistor-circuit models: a cubic logarithm, a cubic power
// of two and the Wright omega function built on them. Arguments are taken as floats and results
// returned as floats, evaluated exactly in the order written.
//
// They live in the inline namespace `distortionmath` (as the block helpers do), so that a translation
// unit that also includes the voice's fast math can name them unambiguously.

#include <bit>
#include <cmath>
#include <cstdint>

namespace dsp
{
inline namespace distortionmath
{
// ln v from the biased exponent e (sign ignored) and the mantissa m in [1, 2).
inline float FastLn(float v) noexcept
{
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    const float e = static_cast<float>(static_cast<int32_t>((bits >> 23) & 0xFFu) - 127);
    const float m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u);
    return (((0.16404256f * m - 1.0988653f) * m + 3.148298f) * m + e - 2.2134752f) * 0.6931472f;
}

// 2^b: 0 below -126; i = trunc(b) (one less for negative b), a cubic on f = b - i, times 2^i.
inline float FastPow2(float b) noexcept
{
    if (!(b >= -126.0f))
        return 0.0f;
    if (b >= 128.0f)
        return HUGE_VALF;
    int32_t i = static_cast<int32_t>(b);
    if (b < 0.0f)
        i -= 1;
    const float f = b - static_cast<float>(i);
    const float poly = ((0.07944154f * f + 0.22741129f) * f + 0.6931472f) * f + 1.0f;
    const float scale = i >= -126 ? std::bit_cast<float>(static_cast<uint32_t>(i + 127) << 23) : 0x1p-127f;
    return poly * scale;
}

// w with w + ln w = x: 0 unless x is at least -3.3414595, a cubic below 8, x - ln x from 8 on.
inline float FastWrightOmega(float x) noexcept
{
    if (!(x >= -3.3414595f))
        return 0.0f;
    if (x < 8.0f)
        return ((0.047759313f - 0.0013142931f * x) * x + 0.36319527f) * x + 0.63131833f;
    return x - FastLn(x);
}
// FastWrightOmega with its cubic in two halves, (c0 + c1 x) + x^2 (c2 + c3 x), so that the result waits on
// three operations after x in place of six (other roundings).
inline float FastWrightOmegaShort(float x) noexcept
{
    if (!(x >= -3.3414595f))
        return 0.0f;
    if (x < 8.0f)
        return (0.36319527f * x + 0.63131833f) + (x * x) * (0.047759313f - 0.0013142931f * x);
    return x - FastLn(x);
}
} // namespace distortionmath
} // namespace dsp
