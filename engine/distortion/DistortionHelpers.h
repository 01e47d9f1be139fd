#pragma once

// Block and gain helpers shared by the drive models and the effects: block-buffer carving, crossfading
// two blocks, decibel-to-gain conversion (one value fast, a block with the Cephes exponential) and a
// biquad with its high-pass design. All single precision, written in the evaluation order their
// results depend on.
//
// The exponential conversions live in the inline namespace `distortionmath`; the fast one is
// FastDbToGain of engine/core/GainMath.h (dsp::gainmath), included here.

#include "engine/core/ChannelBuffers.h"
#include "engine/core/CrossfadeGain.h"
#include "engine/core/GainMath.h"
#include "engine/core/ModuleParameter.h"
#include "engine/core/PlainRange.h"
#include "engine/core/ProcessContext.h"
#include "engine/core/Smoother.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace dsp
{
namespace detail
{
inline void ScatterBufferPointers(float* const*&) noexcept {}

template <typename... Rest>
void ScatterBufferPointers(float* const*& cursor, float*& pointer, Rest&... rest) noexcept;

template <std::size_t N, typename... Rest>
void ScatterBufferPointers(float* const*& cursor, float* (&pointers)[N], Rest&... rest) noexcept;

template <std::size_t N, typename... Rest>
void ScatterBufferPointers(float* const*& cursor, std::array<float*, N>& pointers, Rest&... rest) noexcept;

template <typename... Rest>
void ScatterBufferPointers(float* const*& cursor, float*& pointer, Rest&... rest) noexcept
{
    pointer = *cursor++;
    ScatterBufferPointers(cursor, rest...);
}

template <std::size_t N, typename... Rest>
void ScatterBufferPointers(float* const*& cursor, float* (&pointers)[N], Rest&... rest) noexcept
{
    for (std::size_t i = 0; i < N; ++i)
        pointers[i] = *cursor++;
    ScatterBufferPointers(cursor, rest...);
}

template <std::size_t N, typename... Rest>
void ScatterBufferPointers(float* const*& cursor, std::array<float*, N>& pointers, Rest&... rest) noexcept
{
    for (std::size_t i = 0; i < N; ++i)
        pointers[i] = *cursor++;
    ScatterBufferPointers(cursor, rest...);
}

template <typename T>
struct BufferPointerCount
{
    static constexpr std::size_t value = 1;
};
template <std::size_t N>
struct BufferPointerCount<float* [N]> { static constexpr std::size_t value = N; };
template <std::size_t N>
struct BufferPointerCount<std::array<float*, N>>
{
    static constexpr std::size_t value = N;
};
} // namespace detail

// Carves one zeroed 16-byte-aligned allocation into equal block buffers of the block size rounded up
// to a multiple of 4, buffer j + 1 directly after buffer j. Each argument is a float* or an array of
// float* (which takes as many buffers as it has elements), filled in argument order. The vector is
// emptied first, so every buffer starts at zero. Returns the number of buffers.
template <typename First, typename... Rest>
requires(!std::is_same_v<std::remove_cvref_t<First>, std::span<float*>>) std::size_t
    AllocateChannelBuffers(uint32_t blockSize, AlignedFloatVector& storage, First& first, Rest&... rest)
{
    constexpr std::size_t kCount = detail::BufferPointerCount<std::remove_cv_t<First>>::value +
                                   (std::size_t {0} + ... + detail::BufferPointerCount<std::remove_cv_t<Rest>>::value);
    std::array<float*, kCount> pointers {};
    storage.clear();
    AllocateChannelBuffers(blockSize, storage, std::span<float*>(pointers.data(), kCount));
    float* const* cursor = pointers.data();
    detail::ScatterBufferPointers(cursor, first, rest...);
    return kCount;
}

// A plain value held to the parameter's range (NaN gives the lower end): plain values set from
// outside are stored as they come, and a gain far outside its range would overflow.
inline float InRange(const ModuleParameter& parameter, float plain) noexcept
{
    return ClampToParameterRange(parameter, plain);
}

// The parameter's plain value, held to its range.
inline float BoundedPlain(ModuleParameter& parameter)
{
    return InRange(parameter, parameter.GetPlain());
}

// The parameter's plain value with the modulation of input `inputIndex`, held to its range.
inline float BoundedModulatedPlain(ModuleParameter& parameter, const ProcessContext& context, uint32_t inputIndex)
{
    return InRange(parameter, parameter.GetModulatedPlain(context, inputIndex));
}

inline namespace distortionmath
{
// e^x with the Cephes single-precision polynomial: argument clamped to +/-88.3762589, reduced by ln 2
// in two parts, degree-5 polynomial, scaled by 2^n.
inline float CephesExp(float x) noexcept
{
    x = x > 88.3762589f ? 88.3762589f : x;
    x = x < -88.3762589f ? -88.3762589f : x;
    const float fx = std::floor(x * 1.44269504088896341f + 0.5f);
    x = x - fx * 0.693359375f;
    x = x - fx * -2.12194440e-4f;
    const float z = x * x;
    float y = 1.9875691500e-4f;
    y = y * x + 1.3981999507e-3f;
    y = y * x + 8.3334519073e-3f;
    y = y * x + 4.1665795894e-2f;
    y = y * x + 1.6666665459e-1f;
    y = y * x + 5.0000001201e-1f;
    y = y * z + x + 1.0f;
    const int32_t n = static_cast<int32_t>(fx);
    return y * std::bit_cast<float>(static_cast<uint32_t>(n + 127) << 23);
}

// 10^(dB / 20) through CephesExp(dB * ln(10) / 20).
inline float CephesDbToGain(float dB) noexcept
{
    return CephesExp(dB * 0.115129255f);
}
} // namespace distortionmath

// groups x 4 samples of 10^(src / 20); dst and src may be the same buffer.
void DbToGainBlock(uint32_t groups, float* dst, const float* src) noexcept;

// dst[i] = scale[i] * src[i] for count samples (any count).
void MultiplyBlock(uint32_t count, float* dst, const float* src, const float* scale) noexcept;

// dst[i] = src[i] * gain for count samples (any count).
void ScaleBlock(uint32_t count, float* dst, const float* src, float gain) noexcept;

// The linear per-block ramp of a gain compensation: ramp[i] = state + (i + 1) * step with
// step = (target - state) * invMaxBlock; returns the last value (the new state). count > 0.
float RenderLinearRamp(uint32_t count, float* ramp, float state, float target, float invMaxBlock) noexcept;

// Second-order section, a0 normalised to 1, transposed direct form II.
struct BiquadCoefficients
{
    float a1 = 0.0f;
    float a2 = 0.0f;
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
};

// The RBJ high-pass for w0 = 2 pi f / fs and quality Q, normalised by a0.
BiquadCoefficients DesignHighPassBiquad(float w0, float q) noexcept;

struct Biquad
{
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float s1 = 0.0f;
    float s2 = 0.0f;

    void SetCoefficients(const BiquadCoefficients& c) noexcept
    {
        b0 = c.b0;
        b1 = c.b1;
        b2 = c.b2;
        a1 = c.a1;
        a2 = c.a2;
    }
    void Clear() noexcept
    {
        s1 = 0.0f;
        s2 = 0.0f;
    }
    float ProcessSample(float x) noexcept
    {
        const float y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
    // count samples; in and out may be the same buffer.
    void ProcessBlock(uint32_t count, const float* in, float* out) noexcept;
};
} // namespace dsp

namespace engine
{
// The gain record of CrossfadeBuffers: settled = a constant gain mValue for the block; otherwise the
// smoother's ramp, rendered into *mRampBuffer while mRenderPending is set (then cleared, so several
// channels of one block share it).
using CrossfadeGain = CrossfadeGainState<dsp::SmootherSRL>;

// dst = (1 - g) a + g b over count samples. A constant 0 copies a (nothing when dst is a), a constant
// 1 copies b (nothing when dst is b), both for all count samples; any other gain, and the ramp, write
// the complete groups of four only.
void CrossfadeBuffers(uint32_t count, float* dst, const float* a, const float* b, CrossfadeGain& gain) noexcept;
} // namespace engine
