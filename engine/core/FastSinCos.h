#pragma once

// Single-precision sine and cosine by octant reduction and the Cephes minimax polynomials, one or
// four values at a time. Accurate to a few ulp over a few turns either side of 0.

#include "engine/core/SinCosPolynomial.h"

#include <cstdint>

namespace dsp
{
// Sine and cosine of one value.
inline void SinCosPoly(float x, float& sine, float& cosine) noexcept
{
    using namespace sincospoly;
    const bool negative = x < 0.0f;
    float a = negative ? -x : x;
    int32_t j = static_cast<int32_t>(a * kFourOverPi);
    j = (j + 1) & ~1;
    const float y = static_cast<float>(j);
    a = ReduceByOctants(a, y);
    const float z = a * a;

    const float cosPoly = CosKernel(z);
    const float sinPoly = SinKernel(a, z);

    const bool swap = (j & 2) != 0;
    float s = swap ? cosPoly : sinPoly;
    float c = swap ? sinPoly : cosPoly;
    if (((j & 4) != 0) != negative)
        s = -s;
    if (((j - 2) & 4) == 0)
        c = -c;
    sine = s;
    cosine = c;
}

// count values (a multiple of 4); sine or cosine may be null.
inline void SinCosPolyBlock(const float* x, float* sine, float* cosine, uint32_t count) noexcept
{
    for (uint32_t i = 0; i < count; i += 4)
    {
        float s[4];
        float c[4];
        for (uint32_t k = 0; k < 4; ++k)
            SinCosPoly(x[i + k], s[k], c[k]);
        for (uint32_t k = 0; k < 4; ++k)
        {
            if (sine != nullptr)
                sine[i + k] = s[k];
            if (cosine != nullptr)
                cosine[i + k] = c[k];
        }
    }
}
} // namespace dsp
