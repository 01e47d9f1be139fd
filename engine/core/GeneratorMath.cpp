/*
 * Computes swing timing, pitch-dependent rates, the sorted rate table and a fast power of two,
 * each from its arguments alone.
 */
#include "engine/core/GeneratorMath.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace dsp
{
float SwingDivisor(float cycle, float swing) noexcept
{
    const float half = cycle * 0.5f;
    // Position within a pair of cycles: cycle 3 gives 1 (odd), 2 gives 0, and -1 gives -1, which
    // takes the even branch.
    const float f = (half - std::trunc(half)) * 2.0f;
    return f >= 1.0f ? 2.0f * (1.0f - swing) : 2.0f * swing;
}

double SwingWarp(double cycles, float swing) noexcept
{
    const double c = 2.0 * static_cast<double>(swing);
    const double half = cycles * 0.5;
    const double e = (half - std::trunc(half)) * 2.0;
    // With swing 0.75, c is 1.5: a count of 1 warps to about 0.67 and 1.75 warps to 1.5.
    if (e < c)
        return (cycles - e) + e / c;
    return (cycles - e) + (e - c) / (2.0 - c) + 1.0;
}

float KeyboardTrackingFactor(float amountPercent, float frequency, bool synced) noexcept
{
    float exponent = amountPercent * 0.01f * std::log2(frequency * 0.003822256f);
    if (synced)
        exponent = std::round(exponent);
    return std::exp2(exponent);
}

std::vector<float> BuildAllRates(const std::vector<float>& rates)
{
    std::vector<float> all;
    all.reserve(rates.size() * 3);
    for (const float r : rates)
    {
        all.push_back(r * 1.5f);
        all.push_back(r);
        all.push_back((r * 2.0f) * 0.33333334f);
    }
    std::stable_sort(all.begin(), all.end(), std::greater<float>());
    return all;
}

float FastPow2(float x) noexcept
{
    const float offset = x < 0.0f ? 1.0f : 0.0f;
    const float y = x < -126.0f ? -126.0f : x;
    // The added 1 keeps z in 0..1 for negative x: -0.25 gives 0.75. There is no upper clamp, so x
    // must stay below 128.
    const float z = y - std::trunc(y) + offset;
    const float bits = (y + 121.27405f + 27.728024f / (4.8425255f - z) - 1.4901291f * z) * 8388608.0f;
    return std::bit_cast<float>(static_cast<int32_t>(bits));
}
} // namespace dsp
