#pragma once

// Four-lane constants of the 303 filter kernel, in the order the kernel first uses them.

#include <cstddef>
#include <xmmintrin.h>

namespace dsp
{
inline constexpr std::size_t Filter303ConstantCount = 9;
extern const __m128 Filter303Constants[Filter303ConstantCount];
} // namespace dsp
