/*
 * Converts decibels to gain, multiplies blocks, filters and crossfades. The dsp functions work on
 * the caller's buffers and keep no state, except the biquad, whose two state values carry over
 * from one block to the next. The crossfade keeps its state in the caller's gain record, which
 * several channels may share.
 */
#include "engine/distortion/DistortionHelpers.h"

#include <bit>
#include <cstring>

namespace dsp
{
void DbToGainBlock(uint32_t groups, float* dst, const float* src) noexcept
{
    const uint32_t count = groups * 4u;
    // The scan below starts from src[0], which an empty block need not have.
    if (count == 0)
        return;
    // A settled ramp holds one value (compared by its bits): its gain is computed once.
    const auto first = std::bit_cast<uint32_t>(src[0]);
    uint32_t same = 1;
    // Stops at the first sample that differs, so a moving ramp costs little extra. Comparing bits
    // keeps 0.0 and -0.0 apart and lets identical NaNs match.
    while (same < count && std::bit_cast<uint32_t>(src[same]) == first)
        ++same;
    if (same == count)
    {
        const float gain = CephesExp(src[0] * 0.115129255f);
        for (uint32_t i = 0; i < count; ++i)
            dst[i] = gain;
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        dst[i] = CephesExp(src[i] * 0.115129255f);
}

void MultiplyBlock(uint32_t count, float* dst, const float* src, const float* scale) noexcept
{
    for (uint32_t i = 0; i < count; ++i)
        dst[i] = src[i] * scale[i];
}

void ScaleBlock(uint32_t count, float* dst, const float* src, float gain) noexcept
{
    for (uint32_t i = 0; i < count; ++i)
        dst[i] = src[i] * gain;
}

float RenderLinearRamp(uint32_t count, float* ramp, float state, float target, float invMaxBlock) noexcept
{
    // Only 1 / invMaxBlock samples reach the target: from 0 towards 1 with invMaxBlock = 1/512, a
    // block of 128 returns 0.25.
    const float step = (target - state) * invMaxBlock;
    float value = state;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Taken from the index, not by repeated addition, so rounding errors do not build up.
        value = state + static_cast<float>(i + 1) * step;
        ramp[i] = value;
    }
    return value;
}

BiquadCoefficients DesignHighPassBiquad(float w0, float q) noexcept
{
    const float c = std::cos(w0);
    const float s = std::sin(w0);
    const float alpha = s * (0.5f / q);
    const float e = 1.0f / (1.0f + alpha);
    BiquadCoefficients k;
    k.a1 = -2.0f * c * e;
    k.a2 = (1.0f - alpha) * e;
    k.b0 = (1.0f + c) * 0.5f * e;
    k.b2 = k.b0;
    // Equals -2 * b0, so the b terms cancel at DC. With w0 = pi / 2 and q = 0.5, alpha is 1 and e
    // is 0.5: b0 = b2 = 0.25, b1 = -0.5.
    k.b1 = -e - c * e;
    return k;
}

void Biquad::ProcessBlock(uint32_t count, const float* in, float* out) noexcept
{
    float z1 = s1;
    float z2 = s2;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float x = in[i];
        const float y = b0 * x + z1;
        // Needs the old z2, so it comes before the z2 update.
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        out[i] = y;
    }
    s1 = z1;
    s2 = z2;
}
} // namespace dsp

namespace engine
{
void CrossfadeBuffers(uint32_t count, float* dst, const float* a, const float* b, CrossfadeGain& gain) noexcept
{
    if (gain.mSettled)
    {
        const float g = gain.mValue;
        if (g == 0.0f)
        {
            if (dst != a && count != 0)
                std::memmove(dst, a, count * sizeof(float));
            return;
        }
        if (g == 1.0f)
        {
            if (dst != b && count != 0)
                std::memmove(dst, b, count * sizeof(float));
            return;
        }
        // A count of 10 gives 8 here; the last two samples of dst stay as they were.
        const uint32_t whole = count & ~3u;
        const float h = 1.0f - g;
        for (uint32_t i = 0; i < whole; ++i)
            dst[i] = h * a[i] + g * b[i];
        return;
    }
    const uint32_t whole = count & ~3u;
    if (gain.mRampBuffer == nullptr || *gain.mRampBuffer == nullptr)
        return;
    float* ramp = *gain.mRampBuffer;
    // The first channel advances the smoother and later ones reuse its ramp, so their count must
    // not exceed the first one's.
    if (gain.mRenderPending)
    {
        if (gain.mSmoother != nullptr)
            gain.mSmoother->ProcessBlock(ramp, whole);
        gain.mRenderPending = false;
    }
    for (uint32_t i = 0; i < whole; ++i)
        dst[i] = (1.0f - ramp[i]) * a[i] + ramp[i] * b[i];
}
} // namespace engine
