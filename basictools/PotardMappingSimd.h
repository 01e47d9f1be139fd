#pragma once

// Four-lane single-precision exponential and logarithm for the block forms of the knob curves.
// Cephes-style range reduction and polynomials; results may differ from expf/logf in the last bits.

#include <emmintrin.h>

namespace MappingTools::Simd
{
inline __m128 Splat(float v)
{
    return _mm_set1_ps(v);
}

inline __m128 Select(__m128 mask, __m128 ifTrue, __m128 ifFalse)
{
    return _mm_or_ps(_mm_and_ps(mask, ifTrue), _mm_andnot_ps(mask, ifFalse));
}

inline __m128 Exp(__m128 x)
{
    const __m128 one = Splat(1.0f);
    x = _mm_min_ps(x, Splat(88.37626f));
    x = _mm_max_ps(x, Splat(-88.37626f));

    // n = floor(x / ln 2 + 0.5), floor done as truncation corrected downwards.
    __m128 fx = _mm_add_ps(_mm_mul_ps(x, Splat(1.442695f)), Splat(0.5f));
    __m128 truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(fx));
    const __m128 tooBig = _mm_cmpgt_ps(truncated, fx);
    fx = _mm_sub_ps(truncated, _mm_and_ps(tooBig, one));

    // r = x - n ln 2, with ln 2 split in two parts.
    x = _mm_sub_ps(x, _mm_mul_ps(fx, Splat(0.6933594f)));
    x = _mm_sub_ps(x, _mm_mul_ps(fx, Splat(-0.00021219444f)));
    const __m128 r2 = _mm_mul_ps(x, x);

    __m128 y = Splat(0.00019875691f);
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(0.0013981999f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(0.008333452f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(0.041665796f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(0.16666666f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(0.5f));
    y = _mm_add_ps(_mm_mul_ps(y, r2), x);
    y = _mm_add_ps(y, one);

    // 2^n written straight into the exponent bits.
    __m128i n = _mm_cvttps_epi32(fx);
    n = _mm_add_epi32(n, _mm_set1_epi32(0x7f));
    n = _mm_slli_epi32(n, 23);
    return _mm_mul_ps(y, _mm_castsi128_ps(n));
}

// Lanes at or below 0 give not-a-number.
inline __m128 Log(__m128 x)
{
    const __m128 one = Splat(1.0f);
    const __m128 invalid = _mm_cmple_ps(x, _mm_setzero_ps());
    x = _mm_max_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x00800000))); // smallest normal float

    // Split into exponent and a mantissa in [0.5, 1).
    __m128i bits = _mm_srli_epi32(_mm_castps_si128(x), 23);
    x = _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(~0x7f800000)));
    x = _mm_or_ps(x, Splat(0.5f));
    bits = _mm_sub_epi32(bits, _mm_set1_epi32(0x7f));
    __m128 e = _mm_add_ps(_mm_cvtepi32_ps(bits), one);

    // Below sqrt(1/2): lower the exponent by one and double the mantissa.
    const __m128 small = _mm_cmplt_ps(x, Splat(0.70710677f));
    const __m128 extra = _mm_and_ps(x, small);
    x = _mm_sub_ps(x, one);
    e = _mm_sub_ps(e, _mm_and_ps(one, small));
    x = _mm_add_ps(x, extra);

    const __m128 z = _mm_mul_ps(x, x);
    __m128 y = Splat(0.070376836f);
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(-0.1151461f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(0.116769984f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(-0.12420141f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(0.14249323f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(-0.16668057f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(0.20000714f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(-0.24999994f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(0.3333333f));
    y = _mm_mul_ps(y, x);
    y = _mm_mul_ps(y, z);

    y = _mm_add_ps(y, _mm_mul_ps(e, Splat(-0.00021219444f)));
    y = _mm_sub_ps(y, _mm_mul_ps(z, Splat(0.5f)));
    x = _mm_add_ps(x, y);
    x = _mm_add_ps(x, _mm_mul_ps(e, Splat(0.6933594f)));
    return _mm_or_ps(x, invalid);
}

// base^p for base > 0, exactly 0 where base is 0.
inline __m128 PowOrZero(__m128 base, __m128 p)
{
    const __m128 isZero = _mm_cmpeq_ps(base, _mm_setzero_ps());
    const __m128 value = Exp(_mm_mul_ps(p, Log(base)));
    return _mm_andnot_ps(isZero, value);
}

// Runs kernel over count values, four at a time; a last partial group is padded and only its own
// values are written back, so no value outside the buffer is touched.
template <typename Kernel>
inline void ForEachGroup(float* values, unsigned count, Kernel kernel)
{
    unsigned i = 0;
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps(values + i, kernel(_mm_loadu_ps(values + i)));
    if (i < count)
    {
        alignas(16) float lanes[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (unsigned j = i; j < count; ++j)
            lanes[j - i] = values[j];
        _mm_store_ps(lanes, kernel(_mm_load_ps(lanes)));
        for (unsigned j = i; j < count; ++j)
            values[j] = lanes[j - i];
    }
}
} // namespace MappingTools::Simd
