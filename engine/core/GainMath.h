#pragma once

// Decibel-to-gain conversion on the float bit layout, shared by the effects and the drive models.
// Written in the evaluation order its results depend on.
//
// It lives in the inline namespace `gainmath`, so a translation unit that also includes the voice's
// fast math (a different summation order) can still name it unambiguously (dsp::gainmath::FastDbToGain).

#include <bit>
#include <cmath>
#include <cstdint>

namespace dsp
{
inline namespace gainmath
{
// 10^(dB / 20), the fast power of two on the float bit layout: exact 1 at 0 dB, the -126-octave floor
// (about 1.2e-38) far below, no upper clamp (not finite from about +770 dB on).
inline float FastDbToGain(float dB) noexcept
{
    const float x = 0.1660964f * dB;
    const float offset = x < 0.0f ? 1.0f : 0.0f;
    const float y = x < -126.0f ? -126.0f : x;
    const float f = y - std::trunc(y) + offset;
    const float v = (27.728024f / (4.8425255f - f) + y + 121.274055f - 1.4901291f * f) * 8388608.0f;
    if (!(v < 4294967296.0f))
        return v != v ? v : HUGE_VALF;
    return std::bit_cast<float>(static_cast<uint32_t>(v));
}
} // namespace gainmath
} // namespace dsp
