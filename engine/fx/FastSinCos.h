#pragma once

// Single-precision sine and cosine by octant reduction and the Cephes minimax polynomials, four
// values at a time. Accurate to a few ulp over a few turns either side of 0.

#include <cstdint>

namespace dsp
{
namespace fastsincos
{
inline constexpr float kFourOverPi = 1.27323954473516f;
// pi/4 split into three parts for an exact reduction.
inline constexpr float kQuarterPi1 = 0.78515625f;
inline constexpr float kQuarterPi2 = 2.4187564849853515625e-4f;
inline constexpr float kQuarterPi3 = 3.77489497744594108e-8f;

inline constexpr float kSin1 = -1.9515295891e-4f;
inline constexpr float kSin2 = 8.3321608736e-3f;
inline constexpr float kSin3 = -1.6666654611e-1f;
inline constexpr float kCos1 = 2.443315711809948e-5f;
inline constexpr float kCos2 = -1.388731625493765e-3f;
inline constexpr float kCos3 = 4.166664568298827e-2f;
} // namespace fastsincos

// Sine and cosine of one value.
inline void SinCosPoly(float x, float& sine, float& cosine) noexcept
{
    using namespace fastsincos;
    const bool negative = x < 0.0f;
    float a = negative ? -x : x;
    int32_t j = static_cast<int32_t>(a * kFourOverPi);
    j = (j + 1) & ~1;
    const float y = static_cast<float>(j);
    a = ((a - y * kQuarterPi1) - y * kQuarterPi2) - y * kQuarterPi3;
    const float z = a * a;

    const float cosPoly = ((kCos1 * z + kCos2) * z + kCos3) * z * z - 0.5f * z + 1.0f;
    const float sinPoly = ((kSin1 * z + kSin2) * z + kSin3) * z * a + a;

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

inline float SinPoly(float x) noexcept
{
    float s;
    float c;
    SinCosPoly(x, s, c);
    return s;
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
