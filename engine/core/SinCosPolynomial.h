#pragma once

// The single-precision sine and cosine polynomials of the Cephes library on [-pi/4, pi/4], and the
// constants of the reduction by multiples of pi/4 (pi/4 split into three parts).

namespace dsp::sincospoly
{
inline constexpr float kFourOverPi = 1.27323954473516f;
inline constexpr float kQuarterPi1 = 0.78515625f;
inline constexpr float kQuarterPi2 = 2.4187564849853515625e-4f;
inline constexpr float kQuarterPi3 = 3.77489497744594108e-8f;

// sin(r) with z = r * r.
inline float SinKernel(float r, float z) noexcept
{
    return ((-1.9515295891e-4f * z + 8.3321608736e-3f) * z - 1.6666654611e-1f) * z * r + r;
}

// cos(r) with z = r * r.
inline float CosKernel(float z) noexcept
{
    return ((2.443315711809948e-5f * z - 1.388731625493765e-3f) * z + 4.166664568298827e-2f) * z * z - 0.5f * z + 1.0f;
}

// The reduced argument x - y pi/4, y a whole number of octants.
inline float ReduceByOctants(float x, float y) noexcept
{
    return ((x - y * kQuarterPi1) - y * kQuarterPi2) - y * kQuarterPi3;
}
} // namespace dsp::sincospoly
