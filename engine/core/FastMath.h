#pragma once

// Single-precision approximations of exp, log, pow, tanh and the Wright omega function, built on the
// float bit layout. The voice uses them on every per-sample path, and effects and drives share them;
// their exact forms shape the sound, so each is written exactly as its formula reads (no reordering, no
// fused operations).
//
// They live in an inline namespace so that they never collide at link time with other fast helpers of
// the engine core that share a name but not a formula.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <emmintrin.h>

namespace dsp
{
inline namespace voicemath
{
namespace detail
{
// Float whose bit pattern is the integer part of 2^23 (p + 121.274055 + 27.728024 / (4.8425255 - z)
// - 1.4901291 z), where z is the fraction of p (after clamping to -126) in [0, 1].
inline float RationalPow2(float p) noexcept
{
    if (std::isnan(p))
        return p;
    // 2^128 and beyond: the bit pattern would overflow into inf/NaN space.
    if (p >= 128.0f)
        return std::numeric_limits<float>::infinity();
    const float offset = p < 0.0f ? 1.0f : 0.0f;
    const float pc = p < -126.0f ? -126.0f : p;
    const float z = pc - std::trunc(pc) + offset;
    const float v = 8388608.0f * (pc + 121.274055f + 27.728024f / (4.8425255f - z) - 1.4901291f * z);
    const auto bits = static_cast<uint32_t>(v);
    // Just below 128 the rational part can still reach the exponent 255.
    if (bits >= 0x7F800000u)
        return std::numeric_limits<float>::infinity();
    return std::bit_cast<float>(bits);
}
} // namespace detail

// 2^x: cubic on the fraction, the integer part added to the exponent field. 0 below -126.
inline float FastPow2(float x) noexcept
{
    if (std::isnan(x))
        return x;
    if (x < -126.0f)
        return 0.0f;
    if (x >= 128.0f)
        return std::numeric_limits<float>::infinity();
    // floor(x), exact in this range, without the library call.
    const auto truncated = static_cast<int32_t>(x);
    const int32_t i = truncated - (static_cast<float>(truncated) > x ? 1 : 0);
    const float f = x - static_cast<float>(i);
    const float poly = 1.0f + f * (0.6931472f + f * (0.22741129f + 0.07944154f * f));
    const int32_t bits = std::bit_cast<int32_t>(poly) + i * (int32_t {1} << 23);
    if (bits >= 0x7F800000)
        return std::numeric_limits<float>::infinity();
    return std::bit_cast<float>(bits);
}

// 10^x.
inline float FastPow10(float x) noexcept
{
    return FastPow2(3.321928f * x);
}

// e^x through the rational power of two. Large negative arguments saturate at the smallest normal float.
inline float FastExp(float x) noexcept
{
    return detail::RationalPow2(1.442695f * x);
}

// 10^(dB / 20) through the rational power of two.
inline float FastDbToGain(float dB) noexcept
{
    return detail::RationalPow2(0.1660964f * dB);
}

// log2 x for x > 0: rational on the mantissa.
inline float FastLog2(float x) noexcept
{
    const auto bits = std::bit_cast<uint32_t>(x);
    const float m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F000000u);
    const float y = static_cast<float>(bits) * 0x1p-23f;
    return y - 124.22552f - 1.4980303f * m - 1.72588f / (0.35208872f + m);
}

// log2 x for x > 0: cubic on the mantissa.
inline float FastLog2Poly(float x) noexcept
{
    const auto bits = std::bit_cast<uint32_t>(x);
    const auto e = static_cast<float>(static_cast<int32_t>((bits >> 23) & 0xFFu) - 127);
    const float m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u);
    return e + ((0.16404256f * m - 1.0988653f) * m + 3.148298f) * m - 2.2134752f;
}

namespace detail
{
inline float WrightOmegaCubic(float x) noexcept
{
    return ((0.047759313f - 0.0013142931f * x) * x + 0.36319527f) * x + 0.63131833f;
}
} // namespace detail

// w with w + ln w = x: 0 below -3.3414595, x - ln x from 8 on, a cubic in between.
inline float WrightOmega(float x) noexcept
{
    if (x < -3.3414595f)
        return 0.0f;
    if (x >= 8.0f)
        return x - 0.6931472f * FastLog2(x);
    return detail::WrightOmegaCubic(x);
}

// The same three pieces with the cubic logarithm in the upper piece (the ladder filter's solve).
inline float WrightOmegaPoly(float x) noexcept
{
    if (x < -3.3414595f)
        return 0.0f;
    if (x >= 8.0f)
        return x - 0.6931472f * FastLog2Poly(x);
    return detail::WrightOmegaCubic(x);
}

// tanh x: odd, polynomial on [0, 2], rational above.
inline float FastTanh(float x) noexcept
{
    const bool negative = x < 0.0f;
    const float a = negative ? -x : x;
    float r;
    if (a <= 1.0f)
        r = a - a * a * (0.13519187f + 0.10321397f * a);
    else if (a <= 2.0f)
        r = ((0.08575832f * a - 0.5605742f) * a + 1.2838478f) * a - 0.04743774f;
    else if (a == std::numeric_limits<float>::infinity())
        r = 1.0f;
    else
        r = (a - 1.5091578f) / (a - 1.4908422f);
    return negative ? -r : r;
}
// The same functions operation for operation, their fields taken in vector registers rather than through
// integer registers (on a serial chain each trip between the two costs cycles). Bit for bit the values above.
namespace inregisters
{
// FastPow2: the floor by a truncating conversion and a compare, or (kRounding, only where the wider instruction
// set is compiled in) by std::floor as one rounding instruction; the integer part added to the exponent field.
template <bool kRounding = false>
[[gnu::always_inline]] inline float FastPow2(float value) noexcept
{
    // From 127 on (and not a number) the range checks of the scalar form decide.
    if (!(value < 127.0f))
        return voicemath::FastPow2(value);
    // Broadcast: the compiler zero-extends a single lane through an integer register.
    const __m128 x = _mm_set1_ps(value);
    __m128i i;
    __m128 f;
    if constexpr (kRounding)
    {
        const __m128 floor = _mm_set1_ps(std::floor(value));
        i = _mm_cvttps_epi32(floor);
        f = _mm_sub_ss(x, floor);
    }
    else
    {
        const __m128i truncated = _mm_cvttps_epi32(x);
        const __m128 t = _mm_cvtepi32_ps(truncated);
        const __m128 above = _mm_cmpgt_ss(t, x);
        i = _mm_add_epi32(truncated, _mm_castps_si128(above));
        f = _mm_sub_ss(x, _mm_sub_ss(t, _mm_and_ps(above, _mm_set_ss(1.0f))));
    }
    __m128 poly = _mm_mul_ss(_mm_set_ss(0.07944154f), f);
    poly = _mm_add_ss(_mm_set_ss(0.22741129f), poly);
    poly = _mm_mul_ss(f, poly);
    poly = _mm_add_ss(_mm_set_ss(0.6931472f), poly);
    poly = _mm_mul_ss(f, poly);
    poly = _mm_add_ss(_mm_set_ss(1.0f), poly);
    const __m128 bits = _mm_castsi128_ps(_mm_add_epi32(_mm_castps_si128(poly), _mm_slli_epi32(i, 23)));
    // 0 below -126
    return _mm_cvtss_f32(_mm_and_ps(_mm_cmpge_ss(x, _mm_set_ss(-126.0f)), bits));
}

inline float FastLog2Poly(float value) noexcept
{
    const __m128i bits = _mm_castps_si128(_mm_set1_ps(value));
    const __m128 e = _mm_cvtepi32_ps(
        _mm_sub_epi32(_mm_and_si128(_mm_srli_epi32(bits, 23), _mm_set1_epi32(0xFF)), _mm_set1_epi32(127)));
    const __m128 m = _mm_castsi128_ps(
        _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x007FFFFF)), _mm_set1_epi32(0x3F800000)));
    __m128 poly = _mm_mul_ss(_mm_set_ss(0.16404256f), m);
    poly = _mm_sub_ss(poly, _mm_set_ss(1.0988653f));
    poly = _mm_mul_ss(poly, m);
    poly = _mm_add_ss(poly, _mm_set_ss(3.148298f));
    poly = _mm_mul_ss(poly, m);
    return _mm_cvtss_f32(_mm_sub_ss(_mm_add_ss(e, poly), _mm_set_ss(2.2134752f)));
}

inline float FastLog2(float value) noexcept
{
    // A set sign bit converts otherwise as a signed integer: the scalar form.
    if (std::bit_cast<int32_t>(value) < 0)
        return voicemath::FastLog2(value);
    const __m128i bits = _mm_castps_si128(_mm_set1_ps(value));
    const __m128 m = _mm_castsi128_ps(
        _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x007FFFFF)), _mm_set1_epi32(0x3F000000)));
    const __m128 y = _mm_mul_ss(_mm_cvtepi32_ps(bits), _mm_set_ss(0x1p-23f));
    const __m128 log2 = _mm_sub_ss(
        _mm_sub_ss(_mm_sub_ss(y, _mm_set_ss(124.22552f)), _mm_mul_ss(_mm_set_ss(1.4980303f), m)),
        _mm_div_ss(_mm_set_ss(1.72588f), _mm_add_ss(_mm_set_ss(0.35208872f), m)));
    return _mm_cvtss_f32(log2);
}

inline float WrightOmega(float x) noexcept
{
    if (x < -3.3414595f)
        return 0.0f;
    if (x >= 8.0f)
        return x - 0.6931472f * inregisters::FastLog2(x);
    return detail::WrightOmegaCubic(x);
}
} // namespace inregisters
} // namespace voicemath
} // namespace dsp
