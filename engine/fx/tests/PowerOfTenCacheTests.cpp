// The per-block gain's power of ten, kept for a repeated exponent.

#include "engine/fx/PowerOfTenCache.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
TEST(PowerOfTenCache, EveryCallIsThePowerOfItsOwnExponent)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Repeats, returns to an earlier exponent, signed zeros, not-a-numbers and infinities in a row.
    const float exponents[] = {0.0f, 0.0f, -0.3f, -0.3f, 0.6f,  -0.3f, -0.0f,  0.0f,  nan,   nan, 1.0f,
                               inf,  inf,  -inf,  38.0f, 39.0f, 39.0f, -45.0f, 1e-8f, 1e-8f, 0.0f};
    dsp::PowerOfTenCache power;
    for (const float x : exponents)
    {
        SCOPED_TRACE(x);
        const float expected = std::pow(10.0f, x);
        const float got = power(x);
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(got));
        else
            EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(expected));
    }
}
} // namespace
