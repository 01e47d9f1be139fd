#pragma once

// Small helpers shared by the modulation effects: buffer access that treats an absent buffer as
// silence, parameter reads held inside their range, the single-precision polynomial sine and cosine,
// and the seeding of the effects' random generators.

#include "engine/core/ModuleParameter.h"
#include "engine/core/ProcessContext.h"
#include "engine/core/SinCosPolynomial.h"
#include "engine/core/XorShiftRandom.h"

#include <cstdint>

namespace dsp::modfx
{
// The seed used when zero is asked for: a zero xorshift state never leaves zero.
inline constexpr uint32_t kFallbackSeed = 2463534242u;

inline uint32_t NonZeroSeed(uint32_t seed) noexcept
{
    return seed != 0 ? seed : kFallbackSeed;
}

// The buffer of input `index`, or null when the context has none there.
inline const float* InputBuffer(const ProcessContext& context, uint32_t index) noexcept
{
    if (index >= context.mInputCount || context.mInputs == nullptr)
        return nullptr;
    return context.mInputs[index];
}

// The raw pointer of input `index` (for handing an input on to a child), null when absent.
inline float* InputPointer(const ProcessContext& context, uint32_t index) noexcept
{
    if (index >= context.mInputCount || context.mInputs == nullptr)
        return nullptr;
    return context.mInputs[index];
}

inline float* OutputBuffer(const ProcessContext& context, uint32_t index) noexcept
{
    if (index >= context.mOutputCount || context.mOutputs == nullptr)
        return nullptr;
    return context.mOutputs[index];
}

// x held in [lo, hi]; NaN gives lo.
inline float Clamp(float x, float lo, float hi) noexcept
{
    if (!(x >= lo))
        return lo;
    return x > hi ? hi : x;
}

// A modulation-source value held in [-1, 1]; NaN gives 0.
inline float ClampBipolar(float x) noexcept
{
    if (x != x)
        return 0.0f;
    return x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
}

inline float RangeLow(const ModuleParameter& parameter) noexcept
{
    return parameter.mMin < parameter.mMax ? parameter.mMin : parameter.mMax;
}

inline float RangeHigh(const ModuleParameter& parameter) noexcept
{
    return parameter.mMin < parameter.mMax ? parameter.mMax : parameter.mMin;
}

// The plain value held inside the parameter's range (a plain value may be set to anything).
inline float PlainInRange(ModuleParameter& parameter) noexcept
{
    return Clamp(parameter.GetPlain(), RangeLow(parameter), RangeHigh(parameter));
}

// The plain value modulated through input `inputIndex` when active, held inside the range.
inline float ModulatedPlainInRange(ModuleParameter& parameter, const ProcessContext& context,
                                   uint32_t inputIndex) noexcept
{
    return Clamp(parameter.GetModulatedPlain(context, inputIndex), RangeLow(parameter), RangeHigh(parameter));
}

// The normalised value held in [0, 1].
inline float NormalizedInRange(ModuleParameter& parameter) noexcept
{
    return ClampNormalized(parameter.GetNormalized());
}

// Sine and cosine by the single-precision polynomials of the Cephes library, with the argument
// reduced by multiples of pi/4.
namespace detail
{
// Octant j (0..7, made even) and the reduced argument of |x|.
inline float Reduce(float x, uint32_t& octant) noexcept
{
    uint32_t j = static_cast<uint32_t>(x * sincospoly::kFourOverPi);
    float y = static_cast<float>(j);
    if ((j & 1u) != 0u)
    {
        j += 1u;
        y += 1.0f;
    }
    octant = j & 7u;
    return sincospoly::ReduceByOctants(x, y);
}
} // namespace detail

// For arguments of moderate size (the effects use 0 to pi/2); NaN gives 0.
inline float PolySin(float x) noexcept
{
    if (x != x)
        return 0.0f;
    float sign = 1.0f;
    if (x < 0.0f)
    {
        x = -x;
        sign = -1.0f;
    }
    uint32_t j = 0;
    const float r = detail::Reduce(x, j);
    if (j > 3u)
    {
        sign = -sign;
        j -= 4u;
    }
    const float z = r * r;
    const float y = (j == 1u || j == 2u) ? sincospoly::CosKernel(z) : sincospoly::SinKernel(r, z);
    return sign * y;
}

inline float PolyCos(float x) noexcept
{
    if (x != x)
        return 1.0f;
    if (x < 0.0f)
        x = -x;
    uint32_t j = 0;
    const float r = detail::Reduce(x, j);
    float sign = 1.0f;
    if (j > 3u)
    {
        j -= 4u;
        sign = -sign;
    }
    if (j > 1u)
        sign = -sign;
    const float z = r * r;
    const float y = (j == 1u || j == 2u) ? sincospoly::SinKernel(r, z) : sincospoly::CosKernel(z);
    return sign * y;
}

// The band-limited reconstruction kernel of the bucket-brigade models, x in clock periods.
inline float ReconstructionKernel(float x) noexcept
{
    if (x >= 2.0f)
        return 0.0f;
    if (x >= 1.0f)
        return (((1.0f / 3.0f - x / 24.0f) * x - 11.0f / 12.0f) * x + 1.0f) * x - 1.0f / 3.0f;
    return (((x / 8.0f - 1.0f / 3.0f) * x - 0.25f) * x + 1.0f) * x - 0.5f;
}

// The same kernel with its division by 24 taken as a product with the reciprocal: within a unit in the
// last place of the quotient.
inline float ReconstructionKernelByProduct(float x) noexcept
{
    if (x >= 2.0f)
        return 0.0f;
    if (x >= 1.0f)
        return (((1.0f / 3.0f - x * (1.0f / 24.0f)) * x - 11.0f / 12.0f) * x + 1.0f) * x - 1.0f / 3.0f;
    return (((x / 8.0f - 1.0f / 3.0f) * x - 0.25f) * x + 1.0f) * x - 0.5f;
}

inline constexpr float kHalfPi = 1.57079632679489662f;
inline constexpr float kQuarterPi = 0.785398163397448310f;
} // namespace dsp::modfx
