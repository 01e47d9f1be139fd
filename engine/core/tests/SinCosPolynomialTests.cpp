/*
 * Compares the float sine and cosine kernels with the double-precision library functions from
 * -pi/4 to pi/4, and checks that the octant reduction brings larger arguments back into that range
 * with almost no error.
 */
#include "engine/core/SinCosPolynomial.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST(SinCosPolynomial, KernelsAreAccurateOnTheReducedRange)
{
    const double quarterPi = std::atan(1.0);
    for (int i = -1000; i <= 1000; ++i)
    {
        const float r = static_cast<float>(quarterPi * i / 1000.0);
        const float z = r * r;
        const double rd = static_cast<double>(r);
        EXPECT_NEAR(dsp::sincospoly::SinKernel(r, z), std::sin(rd), 1.2e-7) << r;
        EXPECT_NEAR(dsp::sincospoly::CosKernel(z), std::cos(rd), 1.2e-7) << r;
    }
    EXPECT_EQ(dsp::sincospoly::SinKernel(0.0f, 0.0f), 0.0f);
    EXPECT_EQ(dsp::sincospoly::CosKernel(0.0f), 1.0f);
}

TEST(SinCosPolynomial, ReductionRemovesWholeOctantsWithThreePartPi)
{
    const double quarterPi = std::atan(1.0);
    for (int k = 1; k <= 64; ++k)
    {
        // Each x lies 0.1 past k whole octants, so every result should be about 0.1, even at k =
        // 64 where x is near 50.4.
        const double x = quarterPi * k + 0.1;
        const float reduced = dsp::sincospoly::ReduceByOctants(static_cast<float>(x), static_cast<float>(k));
        // Only the rounding of x to float remains: far closer than one product with pi/4 in float.
        EXPECT_NEAR(reduced, static_cast<double>(static_cast<float>(x)) - quarterPi * k, 2e-7) << k;
    }
}
} // namespace
