#pragma once

// Fast decibel conversion of the band compressor's level detector.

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
} // namespace dsp
