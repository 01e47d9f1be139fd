#pragma once

// Fast decibel conversion of the band compressor's level detector.

#include "engine/core/GainMath.h"

#include <emmintrin.h>

#include <bit>
#include <cstdint>

namespace dsp
{
// About 20 log10(x) for x > 0: a rational approximation of log2 on the float bit layout
// (within 1e-3 dB), scaled by 20 log10(2).
inline float FastGainToDb(float x) noexcept
{
    const auto bits = std::bit_cast<uint32_t>(x);
    const float m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F000000u);
    const float log2x = static_cast<float>(bits) * 1.1920929e-7f - 124.22552f - 1.4980303f * m -
                        1.72588f / (0.35208872f + m);
    return log2x * 6.0206003f;
}

// FastGainToDb of four values at once, bit for bit (the bit pattern converted as unsigned, in two exact
// halves and one rounding).
inline __m128 FastGainToDb4(__m128 x) noexcept
{
    const __m128i bits = _mm_castps_si128(x);
    const __m128 m = _mm_castsi128_ps(
        _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x007FFFFF)), _mm_set1_epi32(0x3F000000)));
    const __m128 high = _mm_cvtepi32_ps(_mm_srli_epi32(bits, 16));
    const __m128 low = _mm_cvtepi32_ps(_mm_and_si128(bits, _mm_set1_epi32(0xFFFF)));
    const __m128 asFloat = _mm_add_ps(_mm_mul_ps(high, _mm_set1_ps(65536.0f)), low);
    __m128 log2x = _mm_mul_ps(asFloat, _mm_set1_ps(1.1920929e-7f));
    log2x = _mm_sub_ps(log2x, _mm_set1_ps(124.22552f));
    log2x = _mm_sub_ps(log2x, _mm_mul_ps(_mm_set1_ps(1.4980303f), m));
    log2x = _mm_sub_ps(log2x, _mm_div_ps(_mm_set1_ps(1.72588f), _mm_add_ps(_mm_set1_ps(0.35208872f), m)));
    return _mm_mul_ps(log2x, _mm_set1_ps(6.0206003f));
}

// FastDbToGain of four values at once, bit for bit: the same operations lane by lane, the truncation
// and the conversion to the bit pattern in their exact vector forms.
inline __m128 FastDbToGain4(__m128 dB) noexcept
{
    const __m128 x = _mm_mul_ps(_mm_set1_ps(0.1660964f), dB);
    const __m128 offset = _mm_and_ps(_mm_cmplt_ps(x, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    const __m128 low = _mm_cmplt_ps(x, _mm_set1_ps(-126.0f));
    const __m128 y = _mm_or_ps(_mm_and_ps(low, _mm_set1_ps(-126.0f)), _mm_andnot_ps(low, x));
    // From 2^23 on (and for infinities and not-a-numbers) a float is its own truncation.
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), y);
    const __m128 whole = _mm_cmplt_ps(magnitude, _mm_set1_ps(8388608.0f));
    const __m128 truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(y));
    const __m128 t = _mm_or_ps(_mm_and_ps(whole, truncated), _mm_andnot_ps(whole, y));
    const __m128 f = _mm_add_ps(_mm_sub_ps(y, t), offset);
    __m128 v = _mm_div_ps(_mm_set1_ps(27.728024f), _mm_sub_ps(_mm_set1_ps(4.8425255f), f));
    v = _mm_add_ps(v, y);
    v = _mm_add_ps(v, _mm_set1_ps(121.274055f));
    v = _mm_sub_ps(v, _mm_mul_ps(_mm_set1_ps(1.4901291f), f));
    v = _mm_mul_ps(v, _mm_set1_ps(8388608.0f));
    // To unsigned 32 bits: from 2^31 on, convert v - 2^31 and set the top bit.
    const __m128 top = _mm_cmpge_ps(v, _mm_set1_ps(2147483648.0f));
    const __m128 lowered = _mm_sub_ps(v, _mm_and_ps(top, _mm_set1_ps(2147483648.0f)));
    const __m128i bits = _mm_xor_si128(_mm_cvttps_epi32(lowered),
                                       _mm_and_si128(_mm_castps_si128(top), _mm_set1_epi32(INT32_MIN)));
    // Not below 2^32: not-a-number stays itself, the rest is infinity.
    const __m128 finite = _mm_cmplt_ps(v, _mm_set1_ps(4294967296.0f));
    const __m128 nan = _mm_cmpunord_ps(v, v);
    const __m128 overflow = _mm_or_ps(_mm_and_ps(nan, v), _mm_andnot_ps(nan, _mm_set1_ps(HUGE_VALF)));
    return _mm_or_ps(_mm_and_ps(finite, _mm_castsi128_ps(bits)), _mm_andnot_ps(finite, overflow));
}
} // namespace dsp
